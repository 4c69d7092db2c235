// TApplicationCache: the session's memory of applications by name. For each name it keeps
// the record that last launched an instance (or asked for its commands) and the running
// instances registered under that name, strong while listed. The session keeps one cache
// (ApplicationCache below) and clears it when its script context is destroyed.
//
// Threads: the thread of the session's script engine only; nothing here locks.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/application/app/application.h"
#include "client/session/session_extension.h"

namespace velmoran {

// The instances registered under one name; each is made strong when added and weak when
// removed (also when the list is freed). Extract takes one out without making it weak.
class TApplicationInstances {
public:
  TApplicationInstances() = default;
  ~TApplicationInstances();
  TApplicationInstances(const TApplicationInstances&) = delete;
  TApplicationInstances& operator=(const TApplicationInstances&) = delete;

  void Add(IApplication* instance);
  // Removes the first entry of the instance; false when it is not listed.
  bool Remove(IApplication* instance);
  RefPtr<IApplication> Extract(IApplication* instance);
  void Clear();
  int32_t Count() const noexcept { return static_cast<int32_t>(fItems.size()); }
  const std::vector<RefPtr<IApplication>>& Items() const noexcept { return fItems; }

private:
  std::vector<RefPtr<IApplication>> fItems;
};

struct TApplicationCacheEntry {
  RefPtr<IApplication> Application;  // empty until a record launches under the name
  TApplicationInstances Instances;
};

class TApplicationCache : public TSessionExtension {
public:
  TApplicationCache() = default;
  ~TApplicationCache() override;

  // The entry of the name (compared with case), made when missing; an empty name is an
  // assertion failure "Cannot query ApplicationCache with empty app name!".
  TApplicationCacheEntry* Get(const std::string& name);
  // The entry whose application's cache folder is the longest that holds the path, by
  // whole folders and without regard to letter case; a folder that holds it with its exact
  // case wins over every one that holds it only without case (names that differ in case
  // have different folders). Null when none. An application whose name gives no cache
  // folder is passed over.
  TApplicationCacheEntry* Find(const std::string& referrerPath);
  // Removes and frees every entry.
  void Clear();
  // Every listed instance once, oldest first: by age (now minus the creation tick, as
  // unsigned 32-bit, so that the order holds across the wrap of the tick count).
  std::vector<RefPtr<IApplication>> ApplicationInstances();
  std::vector<RefPtr<IApplication>> ApplicationInstances(uint32_t now);
  void ContextDestroyed() override { Clear(); }

private:
  std::map<std::string, std::unique_ptr<TApplicationCacheEntry>> _dict;
};

class TSessionScriptHost;

// The session's cache and its entries: the entry of the named application, its running
// instances, and all running instances of the session. A free function of this layer taking the
// session, not a session member: the session lies in a lower layer than the application cache.
TApplicationCache& ApplicationCacheOf(TSessionScriptHost* session);
TApplicationCacheEntry* ApplicationCache(TSessionScriptHost* session, const std::string& name);
TApplicationInstances& ApplicationInstances(TSessionScriptHost* session, const std::string& name);
std::vector<RefPtr<IApplication>> ApplicationInstances(TSessionScriptHost* session);

}  // namespace velmoran
