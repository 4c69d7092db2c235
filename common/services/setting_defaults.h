// The defaults of settings that the program has always had built in. A setting is read
// from its environment variable first, then from the program's settings section in the
// user registry ("\Software\Velmoran\<ApplicationName>", a plain string value), and falls
// back to the default of this table.
//
// Threads: any thread; the process-wide tables behind it have a lock each: the values taken
// out of the environment (g_takenLock), the settings read from the store (g_cacheLock) and
// the warnings already given (g_toldLock).
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace velmoran {

struct TSettingDefault {
  const char* Name;         // value name in the settings section
  const char* Environment;  // environment variable that overrides it
  const char* Default;
  bool Secret = false;      // a key or token: taken out of the environment at start-up
};

// The AES-256-CBC key (its first 32 bytes are used) and initialisation vector with which
// the client encrypts the passwords and login tokens it sends; the server expects these
// values unless both sides are configured otherwise.
inline constexpr TSettingDefault kPasswordKeySetting{"PasswordKey", "VELMORAN_PASSWORD_KEY",
                                                     "Tq8#vW2m{Lr5!xP9}zK3&hN7@yD4^cF6*", true};
inline constexpr TSettingDefault kPasswordIVSetting{"PasswordIV", "VELMORAN_PASSWORD_IV", "Zr7&kM3^wQ9!pX5$", true};

// The AES-256-CBC key (its first 32 bytes are used) of the texts the client keeps
// enciphered on disk: cached class definitions, layouts and scripts, and script files;
// used with the PasswordIV. Every writer and reader of such a file must use the same key.
inline constexpr TSettingDefault kFileKeySetting{"FileKey", "VELMORAN_FILE_KEY", "m4Q!vR8$eX2&tW6^pL9*zN3#cJ7@bK5%",
                                                 true};

// The chat-completions service that scripts reach through Velmoran.openAI: its address
// ("host" or "host:port", port 443 when none), a PEM file of the certificates to trust in
// place of the engine's own list (empty: the engine's list), and the client's own access
// token, which serves only the one prompt it is meant for (empty: the client has none).
inline constexpr TSettingDefault kOpenAIHostSetting{"OpenAIHost", "VELMORAN_OPENAI_HOST", "api.openai.com"};
inline constexpr TSettingDefault kOpenAICAFileSetting{"OpenAICAFile", "VELMORAN_OPENAI_CA_FILE", ""};
inline constexpr TSettingDefault kOpenAITokenSetting{"OpenAIToken", "VELMORAN_OPENAI_TOKEN", "", true};

// The setting's value as described above; a secret setting taken out of the environment
// (TakeSecretSettings) answers the value it had there. Registry failures fall back to the
// default. The store is read as it is at the call: a value read before is used again only
// while the store file is the same file, unchanged (one look at it), and has not been
// changed within the last seconds.
std::string ReadBuiltInSetting(const TSettingDefault& setting);
// Several settings at once, in the order asked, with one look at the registry's store for
// all of them (a value kept from an earlier read serves while the store file is unchanged).
std::vector<std::string> ReadBuiltInSettings(std::initializer_list<const TSettingDefault*> settings);

// Tells the user, once per process, that the settings store cannot be used: `failure` names
// the file and what is wrong with it; the warning adds that the program goes on without it
// and that the user should fix or delete it. Every reader of the store that goes on without
// it tells the same text, so a run that meets the damage twice warns once.
void WarnDamagedSettingsStore(const std::string& failure);
// What the warning adds to the failure: the store's reading stops at the first thing wrong,
// so none of its values serves, also those written well (a "CAFile" beside a bad value).
inline constexpr const char kDamagedStoreConsequence[] =
    "; the program reads none of its values (the valid ones neither) and goes on without it: fix or delete it";
// The failure of the first damaged store told in this process (the file and what is wrong);
// empty while the settings store was read (or not looked at).
std::string DamagedSettingsStore();

// Moves the variables of the secret settings above (the password key and vector, the file
// key, the OpenAI token) from the environment into the process's memory, where
// ReadBuiltInSetting finds them: scripts, and the debugger's clients, never see them in
// process.env. Called once at start-up, before any script runs and while no other thread
// reads the environment.
void TakeSecretSettings();

// The variable's value, removed from the environment, its string in the process's original
// environment block overwritten (platform/environment_block.h); nullopt when it is not set. Same
// rules as TakeSecretSettings for when it may be called.
std::optional<std::string> TakeEnvironmentVariable(const char* name);

}  // namespace velmoran
