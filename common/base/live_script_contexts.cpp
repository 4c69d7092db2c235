/*
 * Keeps one process-wide table from a context's address to its id and link, which Enter fills,
 * Leave empties and Find reads. Lookups hand out copies, so no reference into the table outlives
 * the lock.
 */
#include "common/base/live_script_contexts.h"

#include <unordered_map>

#include "platform/exception.h"
#include "platform/mutex.h"

namespace velmoran {

namespace {

TMutex g_live_lock;
std::unordered_map<const Tv8Context*, TLiveScriptContext>& LiveContexts() REQUIRES(g_live_lock) {
  static auto* contexts = new std::unordered_map<const Tv8Context*, TLiveScriptContext>();  // never freed: used until exit
  return *contexts;
}

}  // namespace

void TLiveScriptContexts::Enter(const Tv8Context* context, int32_t id, IScriptContextLink* link) {
  if (!context || id == 0 || !link) throw EAssertionFailed("A live script context needs an address, an id and a link");
  TMutexLock lock(g_live_lock);
  LiveContexts()[context] = TLiveScriptContext{id, link};
}

void TLiveScriptContexts::Leave(const Tv8Context* context) noexcept {
  TMutexLock lock(g_live_lock);
  LiveContexts().erase(context);
}

TLiveScriptContext TLiveScriptContexts::Find(const Tv8Context* context) noexcept {
  if (!context) return {};
  TMutexLock lock(g_live_lock);
  const auto found = LiveContexts().find(context);
  return found == LiveContexts().end() ? TLiveScriptContext{} : found->second;
}

IScriptContextLink* TLiveScriptContexts::Link(const Tv8Context* context, int32_t id) noexcept {
  if (id == 0) return nullptr;
  // Find has already released the lock, so the test runs on a copy. If the caller noted id 5 and a
  // later context with id 7 now lives at that address, the answer is null.
  const TLiveScriptContext live = Find(context);
  return live.id == id ? live.link : nullptr;
}

}  // namespace velmoran
