#include "common/services/environment.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "common/base/format.h"
#include "common/services/file_helper.h"
#include "common/services/guid.h"
#include "common/services/setting_defaults.h"
#include "common/base/string_helpers.h"
#include "common/base/var_utils.h"
#include "platform/known_folders.h"
#include "platform/locale_names.h"
#include "platform/registry.h"

namespace velmoran {

namespace fs = std::filesystem;

namespace {

// The instance that Environment() hands out: only its cache tree is made private.
TOrvEnvironment* g_processEnvironment = nullptr;

constexpr mode_t kPrivateFolderMode = 0700;

std::string WithDelimiter(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

// "ComponentPositions" from a GUID: its parts as unsigned decimals behind the item names.
std::string EncodeComponentPositions(const TGuid& g) {
  static const char* const names[] = {"limit0", "limit1", "limit2", "limit3", "left",   "top",
                                      "navleft", "navtop", "msgleft", "msgtop", "toolleft", "tooltop"};
  uint32_t numbers[12] = {g.D1 >> 16, g.D1 & 0xFFFF, g.D2, g.D3};
  for (int i = 0; i < 8; ++i) numbers[4 + i] = g.D4[static_cast<size_t>(i)];
  std::string out;
  for (int i = 0; i < 12; ++i) {
    if (i) out += ',';
    out += std::string(names[i]) + "=" + std::to_string(numbers[i]);
  }
  return out;
}

// The identifier read back: each item's number after "=" as 4 (first four) or 2 hex digits.
std::string DecodeComponentPositions(const std::string& value) {
  std::string uid;
  size_t start = 0;
  int index = 0;
  while (start <= value.size()) {
    size_t end = value.find(',', start);
    if (end == std::string::npos) end = value.size();
    std::string item = value.substr(start, end - start);
    size_t eq = item.find('=');
    std::string number = eq == std::string::npos ? std::string() : item.substr(eq + 1);
    int32_t n = StrToInt(number);  // EConvertError for a damaged item
    uid += IntToHex(static_cast<uint32_t>(n), index < 4 ? 4 : 2);
    ++index;
    start = end + 1;
  }
  return uid;
}

}  // namespace

TOrvEnvironment::TOrvEnvironment(const std::string& programFile) {
  try {
    Construct(programFile);
  } catch (const std::exception& e) {
    fSetUpFailure = e.what();
    Trace(fSetUpFailure);
  }
}

void TOrvEnvironment::Construct(const std::string& programFile) {
  // 1. names
  fSystemUser = SystemUserName();
  fComputer = ComputerName();
  fComputerUIDInitialized = false;
  // 2. language
  auto langs = PreferredUILanguages();
  fApplicationLanguage = langs.empty() ? "en-US" : langs.front();
  // 3. program
  std::string exe = programFile.empty() ? ProgramFilePath() : programFile;
  std::error_code ec;
  fs::path exePath = fs::absolute(exe, ec).lexically_normal();
  fApplicationFileName = exePath.string();
  fApplicationName = exePath.filename().string();
  if (fApplicationName.size() > 4 && fApplicationName.compare(fApplicationName.size() - 4, 4, ".exe") == 0)
    fApplicationName.resize(fApplicationName.size() - 4);
  fAppDir = WithDelimiter(exePath.parent_path().string());
  // 4. temporary folder, private to the user. When another user holds it, it stays empty
  // (TemporaryFile then raises the reason) and the other folders are still set up, so
  // that the log does not land in the working folder.
  try {
    std::string temp = KnownFolderPath(TKnownFolder::kfTemp) + "/" + fApplicationName;
    ForcePrivateFolder(temp);
    fTempDir = WithDelimiter(temp);
  } catch (const Exception& e) {
    fTempDirError = e.Message();
    Trace(fTempDirError);
  }
  // 5. per-user data (private like every folder the program makes, missing parents included)
  fAppDataDir = WithDelimiter(KnownFolderPath(TKnownFolder::kfRoamingAppData) + "/Velmoran/" + fApplicationName);
  ForceFolder(fAppDataDir, kPrivateFolderMode);
  // 6. data for all programs of the user; private like the log that it usually holds
  fCommonAppDataDir = WithDelimiter(KnownFolderPath(TKnownFolder::kfCommonAppData) + "/Velmoran/" + fApplicationName);
  ForceFolder(fCommonAppDataDir, kPrivateFolderMode);
  // 7. log (the log can hold server texts and user names)
  const char* pf = std::getenv("PROGRAMFILES");
  std::string programFiles = pf ? pf : "";
  fLogDir = programFiles.empty() || fAppDir.compare(0, programFiles.size(), programFiles) == 0 ? fCommonAppDataDir
                                                                                              : fAppDir;
  ForceFolder(fLogDir, kPrivateFolderMode);
  // 8. debugger data (not created here)
  fDebuggerDataDir = fAppDataDir + "debugger/";
  // 9. documents and cache
  fMyDocuments = WithDelimiter(KnownFolderPath(TKnownFolder::kfDocuments));
  fCacheRootDirDefault = fMyDocuments;
  fCacheRootDir = fCacheRootDirDefault + "Velmoran/";
  ComputeCacheFolders();
  // 10. drivers
  fStorageDriverDir = fAppDir + "drivers/";
  fVSCodeChecked = false;
  // 11. console program
  if (IsRegularFile(fAppDir + "velmoran.command")) {
    fCommandPath = fAppDir + "velmoran.command";
  } else {
    std::string other = fs::path(fAppDir + "../Command/velmoran.command").lexically_normal().string();
    fCommandPath = IsRegularFile(other) ? other : "";
  }
}

void TOrvEnvironment::ComputeCacheFolders() {
  fClassRootDir = fCacheRootDir + "Classes";
  fAppsRootDir = fCacheRootDir + "Apps/";
  fAppsRootDirNoTrailingDelimiter = fCacheRootDir + "Apps";
  if (this == g_processEnvironment) SetPrivateFolderTrees({CacheTreeTop(fCacheRootDirDefault, fCacheRootDir)});
}

std::string TOrvEnvironment::GetComputerUID() {
  if (fComputerUIDInitialized) return fComputerUID;
  fComputerUIDInitialized = true;  // set first: a failure is not retried
  TRegistry reg;
  std::string positions;
  try {
    if (!reg.OpenKey(kComputerUIDKey, false)) return fComputerUID;
    const TRegDataType type = reg.GetDataType(kComputerUIDValue);
    if (type == TRegDataType::rdUnknown) {
      reg.WriteString(kComputerUIDValue, EncodeComponentPositions(CreateGuid()));
    } else if (type != TRegDataType::rdString) {
      throw ERegistryException("The settings store \"" + reg.StoreFile() + "\" is damaged: the value \"" +
                               kComputerUIDValue + "\" of \"" + kComputerUIDKey + "\" is not a string");
    }
    positions = reg.ReadString(kComputerUIDValue);
  } catch (const ERegistryException& e) {
    // A store that cannot be read holds no key: the login goes on without an identifier, and
    // nothing is written into the damaged file.
    WarnDamagedSettingsStore(e.what());
    return fComputerUID;
  }
  fComputerUID = DecodeComponentPositions(positions);
  return fComputerUID;
}

std::string TOrvEnvironment::GetVSCodePath() {
  if (fVSCodeChecked) return fVSCodePath;
  fVSCodeChecked = true;
  for (const char* candidate : {"/usr/bin/code", "/usr/share/code/code", "/snap/bin/code", "/usr/bin/codium",
                                "/usr/share/codium/codium", "/snap/bin/codium"}) {
    if (access(candidate, X_OK) == 0) {
      fVSCodePath = candidate;
      break;
    }
  }
  return fVSCodePath;
}

void TOrvEnvironment::SetApplicationLanguage(const std::string& value) {
  if (value == fApplicationLanguage) return;
  fApplicationLanguage = value;
  // The conversion locale follows the language, but no conversion reads it: they stay
  // locale-independent, so that texts written under one language read the same under any
  // other (docs/features.md, Foundation).
  const uint32_t localeId = LocaleIdOf(value);
  TVarUtils::SetLocale(localeId != 0 ? localeId : TVarUtils::DefaultLocale);
}

void TOrvEnvironment::SetCacheRootDir(const std::string& value) {
  fCacheRootDir = value;
  ComputeCacheFolders();
}

void TOrvEnvironment::SetCacheRootDirDefault(const std::string& value) {
  fCacheRootDirDefault = value;
  ComputeCacheFolders();
}

std::string TOrvEnvironment::TemporaryFile(const std::string& extension) const { return TemporaryFile("", extension); }

std::string TOrvEnvironment::TemporaryFile(const std::string& prefix, const std::string& extension) const {
  if (fTempDir.empty())
    throw EInOutError(fTempDirError.empty() ? std::string("The temporary folder is not available") : fTempDirError);
  std::string ext = extension.empty() ? ".~tmp" : extension[0] == '.' ? extension : "." + extension;
  return fTempDir + prefix + NewUnicodeGuid() + ext;
}

TOrvEnvironment& Environment() {
  static std::unique_ptr<TOrvEnvironment> instance = [] {
    auto made = std::make_unique<TOrvEnvironment>();
    g_processEnvironment = made.get();
    made->ComputeCacheFolders();  // its cache tree becomes private
    return made;
  }();
  return *instance;
}

std::string CacheTreeTop(const std::string& defaultRoot, const std::string& cacheRoot) {
  std::string root = cacheRoot;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  std::string base = defaultRoot;
  if (!base.empty() && base.back() != '/') base += '/';
  if (base.size() <= 1 || root.size() <= base.size() || root.compare(0, base.size(), base) != 0) return root;
  const size_t slash = root.find('/', base.size());
  return slash == std::string::npos ? root : root.substr(0, slash);
}

}  // namespace velmoran
