#include "common/services/setting_defaults.h"

#include <cstdlib>

#include "common/services/environment.h"
#include "platform/registry.h"

namespace velmoran {

std::string ReadBuiltInSetting(const TSettingDefault& setting) {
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
