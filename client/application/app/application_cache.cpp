#include "client/application/app/application_cache.h"

#include <algorithm>
#include <utility>

#include "client/session/roles/script_host.h"
#include "common/base/string_helpers.h"
#include "platform/confined_path.h"

namespace velmoran {

namespace {

TApplication* ApplicationObject(IApplication* app) {
  return app ? dynamic_cast<TApplication*>(app->_obj()) : nullptr;
}

// Whether the path lies in the folder (which ends with "/"), or is the folder itself.
bool InFolder(const std::string& path, const std::string& folder) {
  if (path.compare(0, folder.size(), folder) == 0) return true;
  return path.size() + 1 == folder.size() && folder.compare(0, path.size(), path) == 0;
}

}  // namespace

// ---- Instances under one name ------------------------------------------------------------------

TApplicationInstances::~TApplicationInstances() { Clear(); }

void TApplicationInstances::Add(IApplication* instance) {
  if (!instance) return;
  fItems.emplace_back(instance);
  instance->MakeStrong();
}

bool TApplicationInstances::Remove(IApplication* instance) {
  RefPtr<IApplication> removed = Extract(instance);
  if (!removed) return false;
  removed->MakeWeak();
  return true;
}

RefPtr<IApplication> TApplicationInstances::Extract(IApplication* instance) {
  auto found = std::find_if(fItems.begin(), fItems.end(),
                            [instance](const RefPtr<IApplication>& item) { return item.get() == instance; });
  if (found == fItems.end()) return nullptr;
  RefPtr<IApplication> extracted = std::move(*found);
  fItems.erase(found);
  return extracted;
}

void TApplicationInstances::Clear() {
  // Taken out first: making an instance weak may lead back here.
  std::vector<RefPtr<IApplication>> items = std::move(fItems);
  fItems.clear();
  for (const RefPtr<IApplication>& item : items) item->MakeWeak();
}

// ---- The cache ------------------------------------------------------------------------------------

TApplicationCache::~TApplicationCache() { Clear(); }

TApplicationCacheEntry* TApplicationCache::Get(const std::string& name) {
  VELMORAN_ASSERT(!name.empty(), "Cannot query ApplicationCache with empty app name!");
  std::unique_ptr<TApplicationCacheEntry>& entry = _dict[name];
  if (!entry) entry = std::make_unique<TApplicationCacheEntry>();
  return entry.get();
}

TApplicationCacheEntry* TApplicationCache::Find(const std::string& referrerPath) {
  // Compared without regard to letter case, as a script may spell a folder of the path in
  // another case. But names that differ only in case ("Foo", "foo") are different entries,
  // and here their folders are different folders, as are "Sales/reports" and "Sales/Reports":
  // a folder that holds the path with its exact case is where the path really lies, so the
  // longest of those wins over any folder that holds the path only without case.
  TApplicationCacheEntry* result = nullptr;
  size_t longest = 0;
  bool exact = false;
  const std::string lowerPath = AnsiLowerCase(referrerPath);
  for (const auto& [name, entry] : _dict) {
    TApplication* app = ApplicationObject(entry->Application.get());
    if (!app) continue;
    std::string folder;
    try {
      folder = app->CacheDir();
    } catch (const EPathConfinement&) {
      continue;  // a name that gives no folder holds no path
    }
    const bool exactCase = InFolder(referrerPath, folder);
    if (!exactCase && !InFolder(lowerPath, AnsiLowerCase(folder))) continue;
    // A later folder of the same rank and length does not replace the earlier one.
    if (exactCase != exact ? exactCase : folder.size() > longest) {
      exact = exactCase;
      longest = folder.size();
      result = entry.get();
    }
  }
  return result;
}

void TApplicationCache::Clear() {
  // Taken out first: the instances made weak on the way may ask the cache again.
  std::map<std::string, std::unique_ptr<TApplicationCacheEntry>> entries = std::move(_dict);
  _dict.clear();
  entries.clear();
}

std::vector<RefPtr<IApplication>> TApplicationCache::ApplicationInstances() { return ApplicationInstances(TickCount32()); }

std::vector<RefPtr<IApplication>> TApplicationCache::ApplicationInstances(uint32_t now) {
  struct TAged {
    RefPtr<IApplication> instance;
    uint32_t age;
  };
  std::vector<TAged> aged;
  for (const auto& [name, entry] : _dict)
    for (const RefPtr<IApplication>& instance : entry->Instances.Items()) {
      const bool listed = std::any_of(aged.begin(), aged.end(), [&instance](const TAged& a) {
        return a.instance->_obj() == instance->_obj();
      });
      if (listed) continue;
      const TApplication* app = ApplicationObject(instance.get());
      // The age wraps with the tick count: an instance made just before the wrap is older.
      aged.push_back({instance, now - (app ? app->InstanceCreationTime() : now)});
    }
  std::stable_sort(aged.begin(), aged.end(), [](const TAged& a, const TAged& b) { return a.age > b.age; });
  std::vector<RefPtr<IApplication>> result;
  result.reserve(aged.size());
  for (TAged& a : aged) result.push_back(std::move(a.instance));
  return result;
}

// ---- The session's cache ---------------------------------------------------------------------------

TApplicationCache& ApplicationCacheOf(TSessionScriptHost* session) { return session->Extension<TApplicationCache>(); }

TApplicationCacheEntry* ApplicationCache(TSessionScriptHost* session, const std::string& name) {
  return ApplicationCacheOf(session).Get(name);
}

TApplicationInstances& ApplicationInstances(TSessionScriptHost* session, const std::string& name) {
  return ApplicationCache(session, name)->Instances;
}

std::vector<RefPtr<IApplication>> ApplicationInstances(TSessionScriptHost* session) {
  return ApplicationCacheOf(session).ApplicationInstances();
}

}  // namespace velmoran
