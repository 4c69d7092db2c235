/*
 * Lets calls with the same key run one at a time by keeping a table entry for as long as one is
 * under way. Enter begins the call or appends it to the entry's queue; Leave queues the next one
 * or erases the entry. Each call begun under a key needs exactly one Leave, or those behind it
 * never start.
 */
#include "client/binding/async/async_order.h"

#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "platform/main_thread_queue.h"

namespace velmoran {

namespace {

// Per key: the calls waiting behind the one under way (an entry exists while one is).
struct TOrderTable {
  std::mutex guard;
  std::map<const void*, std::deque<TAsyncOrder::TBegin>> waiting;
};

TOrderTable& Table() {
  static TOrderTable* table = new TOrderTable();  // never freed: pool threads may leave late
  return *table;
}

}  // namespace

void TAsyncOrder::Enter(const void* key, TBegin begin) {
  if (key) {
    TOrderTable& table = Table();
    std::lock_guard<std::mutex> lock(table.guard);
    auto found = table.waiting.find(key);
    if (found != table.waiting.end()) {
      found->second.push_back(std::move(begin));
      return;
    }
    table.waiting.emplace(key, std::deque<TBegin>());
  }
  if (begin) begin();
}

void TAsyncOrder::Leave(const void* key) {
  if (!key) return;
  TBegin next;
  {
    TOrderTable& table = Table();
    std::lock_guard<std::mutex> lock(table.guard);
    auto found = table.waiting.find(key);
    if (found == table.waiting.end()) return;
    if (found->second.empty()) {
      table.waiting.erase(found);
      return;
    }
    next = std::move(found->second.front());
    // The entry stays, so a call entering before next has run still lines up behind it.
    found->second.pop_front();
  }
  MainThreadQueue::Queue(std::move(next));
}

size_t TAsyncOrder::Pending(const void* key) {
  TOrderTable& table = Table();
  std::lock_guard<std::mutex> lock(table.guard);
  auto found = table.waiting.find(key);
  // One call running and two waiting give 2 + 1 = 3.
  return found == table.waiting.end() ? 0 : found->second.size() + 1;
}

}  // namespace velmoran
