#include "common/services/setting_defaults.h"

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
    TRegistry reg;
    if (reg.OpenKeyReadOnly("\\Software\\Velmoran\\" + Environment().ApplicationName()) &&
        reg.GetDataType(setting.Name) == TRegDataType::rdString) {
      std::string value = reg.ReadString(setting.Name);
      if (!value.empty()) return value;
    }
  } catch (const std::exception&) {
    // A damaged store: the built-in value still works.
  }
  return setting.Default;
}

}  // namespace velmoran
