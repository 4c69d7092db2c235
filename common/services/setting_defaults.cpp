#include "common/services/setting_defaults.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <cstdlib>
#include <map>
#include <mutex>

#include "common/services/environment.h"
#include "platform/registry.h"

namespace velmoran {

namespace {

std::mutex g_takenLock;
std::map<std::string, std::string> g_taken;  // variable -> value; guarded by g_takenLock

const TSettingDefault* const kSecretSettings[] = {&kPasswordKeySetting, &kPasswordIVSetting, &kFileKeySetting,
                                                  &kOpenAITokenSetting};

std::optional<std::string> TakenValue(const char* variable) {
  std::lock_guard<std::mutex> lock(g_takenLock);
  const auto it = g_taken.find(variable);
  return it == g_taken.end() ? std::nullopt : std::optional<std::string>(it->second);
}

// What the store file was when a value was read from it: nothing there, or the file with
// its device, inode, size and times. Every change of the store replaces the file through a
// new one, which has another inode, so a file with the same identity holds the same values.
struct TStoreIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  struct timespec modified {}, changed {};

  bool operator==(const TStoreIdentity& other) const {
    return exists == other.exists && device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
           changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
  }
};

// The identity of the store file; false when it cannot be told (then nothing is cached).
bool StoreIdentity(const std::string& storeFile, TStoreIdentity& identity) {
  struct stat st {};
  if (stat(storeFile.c_str(), &st) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) return false;
    identity = {};
    return true;
  }
  identity.exists = true;
  identity.device = st.st_dev;
  identity.inode = st.st_ino;
  identity.size = st.st_size;
  identity.modified = st.st_mtim;
  identity.changed = st.st_ctim;
  return true;
}

// Whether the file has stayed as it is long enough that a change written in place (not
// through a new file) would show in its times: a file changed within the last
// kSettleSeconds may be changed again within the same tick of the file system's clock, so
// its values are not kept.
constexpr time_t kSettleSeconds = 2;
bool Settled(const TStoreIdentity& identity) {
  if (!identity.exists) return true;
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  const time_t last = std::max(identity.modified.tv_sec, identity.changed.tv_sec);
  return now.tv_sec - last > kSettleSeconds;
}

// The values of the settings read from the registry, by store file, section and name, with
// the identity of the store file they were read from. A read costs one look at the file
// while it stays as it was, instead of three locked reads of the whole store; a setting
// written since (by this process or another) is read afresh.
struct TCachedSetting {
  TStoreIdentity identity;
  std::optional<std::string> value;  // none: no string value in the store
};
std::mutex g_cacheLock;
std::map<std::string, TCachedSetting> g_cache;  // guarded by g_cacheLock

// The string value of the section's setting in the store; none when the store has none.
// Registry failures raise.
std::optional<std::string> ReadStoredSetting(TRegistry& reg, const std::string& section, const char* name) {
  if (reg.OpenKeyReadOnly(section) && reg.GetDataType(name) == TRegDataType::rdString)
    return reg.ReadString(name);
  return std::nullopt;
}

std::optional<std::string> StoredSetting(const char* name) {
  TRegistry reg;
  const std::string section = "\\Software\\Velmoran\\" + Environment().ApplicationName();
  const std::string storeFile = reg.StoreFile();
  TStoreIdentity identity;
  if (!StoreIdentity(storeFile, identity)) return ReadStoredSetting(reg, section, name);
  const std::string key = storeFile + '\0' + section + '\0' + name;
  {
    std::lock_guard<std::mutex> lock(g_cacheLock);
    const auto it = g_cache.find(key);
    if (it != g_cache.end() && it->second.identity == identity) return it->second.value;
  }
  // Taken with the identity seen before the read: a change made while it was read gives
  // the file another identity, and the next read looks again.
  std::optional<std::string> value = ReadStoredSetting(reg, section, name);
  std::lock_guard<std::mutex> lock(g_cacheLock);
  if (Settled(identity))
    g_cache.insert_or_assign(key, TCachedSetting{identity, value});
  else
    g_cache.erase(key);
  return value;
}

}  // namespace

std::optional<std::string> TakeEnvironmentVariable(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  std::string value = v;
  ::unsetenv(name);
  return value;
}

void TakeSecretSettings() {
  for (const TSettingDefault* setting : kSecretSettings) {
    std::optional<std::string> value = TakeEnvironmentVariable(setting->Environment);
    if (!value) continue;
    std::lock_guard<std::mutex> lock(g_takenLock);
    g_taken[setting->Environment] = std::move(*value);
  }
}

std::string ReadBuiltInSetting(const TSettingDefault& setting) {
  if (setting.Secret)
    if (std::optional<std::string> taken = TakenValue(setting.Environment); taken && !taken->empty()) return *taken;
  if (const char* v = std::getenv(setting.Environment); v && *v) return v;
  try {
    if (std::optional<std::string> value = StoredSetting(setting.Name); value && !value->empty()) return *value;
  } catch (const std::exception&) {
    // A damaged store: the built-in value still works.
  }
  return setting.Default;
}

}  // namespace velmoran
