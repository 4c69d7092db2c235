#include "common/services/setting_defaults.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "common/services/environment.h"
#include "common/services/log_warning.h"
#include "platform/ascii_text.h"
#include "platform/environment_block.h"
#include "platform/mutex.h"
#include "platform/registry.h"

namespace velmoran {

namespace {

TMutex g_takenLock;
std::map<std::string, std::string> g_taken GUARDED_BY(g_takenLock);  // variable -> value

const TSettingDefault* const kSecretSettings[] = {&kPasswordKeySetting, &kPasswordIVSetting, &kFileKeySetting,
                                                  &kOpenAITokenSetting};

std::optional<std::string> TakenValue(const char* variable) {
  TMutexLock lock(g_takenLock);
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
TMutex g_cacheLock;
std::map<std::string, TCachedSetting> g_cache GUARDED_BY(g_cacheLock);

// What the user is told about the store, each text once per process: a store read again
// and again (every connection reads the settings) warns once.
TMutex g_toldLock;
std::set<std::string> g_told GUARDED_BY(g_toldLock);
// What made the store unreadable, as first told; empty while it was read.
std::string g_damage GUARDED_BY(g_toldLock);

void TellOnce(const std::string& text) {
  {
    TMutexLock lock(g_toldLock);
    if (!g_told.insert(text).second) return;
  }
  LogWarning(text);
}

// A setting the section does not hold: what the store holds instead that is not read (a
// top level without the list "keys", a key of another path holding a value of that name),
// so that a user who wrote the file wrongly learns why it has no effect.
void TellWhatIsNotRead(TRegistry& reg, const std::string& section, const char* name) {
  const TRegistrySurvey survey = reg.Survey();
  const std::string file = "The settings store \"" + reg.StoreFile() + "\"";
  for (const std::string& member : survey.ignoredMembers)
    TellOnce(file + " has \"" + member + "\" at its top level, which is not read: keys are read from its list \"keys\"");
  for (const TRegistrySurvey::TKey& key : survey.keys) {
    if (AsciiSameText(key.path, section)) continue;
    for (const std::string& value : key.valueNames)
      if (AsciiSameText(value, name))
        TellOnce(file + ": the value \"" + value + "\" of the key \"" + key.path +
                 "\" is not read: the settings are read from the key \"" + section + "\"");
  }
}

// The string value of the section's setting in the store; none when the store has none.
// Registry failures raise.
std::optional<std::string> ReadStoredSetting(TRegistry& reg, const std::string& section, const char* name) {
  if (reg.OpenKeyReadOnly(section) && reg.GetDataType(name) == TRegDataType::rdString)
    return reg.ReadString(name);
  TellWhatIsNotRead(reg, section, name);
  return std::nullopt;
}

// The settings section of the store as it is at one moment: the store file is looked at
// once, however many settings are then read.
class TStoreLook {
public:
  TStoreLook()
      : fSection("\\Software\\Velmoran\\" + Environment().ApplicationName()),
        fStoreFile(fRegistry.StoreFile()),
        fKnown(StoreIdentity(fStoreFile, fIdentity)) {}

  // The string value of the setting in the store; none when it has none. Registry
  // failures raise.
  std::optional<std::string> Value(const char* name) {
    if (!fKnown) return ReadStoredSetting(fRegistry, fSection, name);
    const std::string key = fStoreFile + '\0' + fSection + '\0' + name;
    {
      TMutexLock lock(g_cacheLock);
      const auto it = g_cache.find(key);
      if (it != g_cache.end() && it->second.identity == fIdentity) return it->second.value;
    }
    // Kept with the identity seen before the read: a change made while it was read gives
    // the file another identity, and the next read looks again.
    std::optional<std::string> value = ReadStoredSetting(fRegistry, fSection, name);
    TMutexLock lock(g_cacheLock);
    if (Settled(fIdentity))
      g_cache.insert_or_assign(key, TCachedSetting{fIdentity, value});
    else
      g_cache.erase(key);
    return value;
  }

private:
  TRegistry fRegistry;
  std::string fSection, fStoreFile;
  TStoreIdentity fIdentity;
  bool fKnown;
};

// The setting's value from the environment (or what was taken from it); none when it is
// not set there.
std::optional<std::string> EnvironmentSetting(const TSettingDefault& setting) {
  if (setting.Secret)
    if (std::optional<std::string> taken = TakenValue(setting.Environment); taken && !taken->empty()) return taken;
  if (const char* v = std::getenv(setting.Environment); v && *v) return std::string(v);
  return std::nullopt;
}

std::string StoredOrDefault(std::optional<TStoreLook>& look, const TSettingDefault& setting) {
  try {
    if (!look) look.emplace();
    if (std::optional<std::string> value = look->Value(setting.Name); value && !value->empty()) return *value;
  } catch (const std::exception& e) {
    // A damaged store: the built-in value still works, and the user learns why the store's
    // values have no effect.
    WarnDamagedSettingsStore(e.what());
  }
  return setting.Default;
}

}  // namespace

std::optional<std::string> TakeEnvironmentVariable(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  std::string value = v;
  ::unsetenv(name);
  // /proc/self/environ still shows the string the process started with.
  EraseFromEnvironmentBlock(name);
  return value;
}

void TakeSecretSettings() {
  for (const TSettingDefault* setting : kSecretSettings) {
    std::optional<std::string> value = TakeEnvironmentVariable(setting->Environment);
    if (!value) continue;
    TMutexLock lock(g_takenLock);
    g_taken[setting->Environment] = std::move(*value);
  }
}

void WarnDamagedSettingsStore(const std::string& failure) {
  {
    TMutexLock lock(g_toldLock);
    if (g_damage.empty()) g_damage = failure;
  }
  TellOnce(failure + kDamagedStoreConsequence);
}

std::string DamagedSettingsStore() {
  TMutexLock lock(g_toldLock);
  return g_damage;
}

std::string ReadBuiltInSetting(const TSettingDefault& setting) { return ReadBuiltInSettings({&setting})[0]; }

std::vector<std::string> ReadBuiltInSettings(std::initializer_list<const TSettingDefault*> settings) {
  std::vector<std::string> values;
  values.reserve(settings.size());
  std::optional<TStoreLook> look;  // made when the first setting needs the store
  for (const TSettingDefault* setting : settings) {
    std::optional<std::string> value = EnvironmentSetting(*setting);
    values.push_back(value ? std::move(*value) : StoredOrDefault(look, *setting));
  }
  return values;
}

}  // namespace velmoran
