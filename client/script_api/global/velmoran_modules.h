// The native half of the module loader: what the global script object Velmoran answers the
// bootstrap loader of every context (client/binding/bootstrap_loader.*). downloadModule
// finds an application or module by name and fetches its files below the applications
// root; loadModule hands the loader the source of an enciphered script file; and
// downloadDataClass writes the script module of a data class into the class's cache folder.
//
// The request record is the loader's script object with the text fields "__dir", "__path",
// "__class", "__id", "__name", "__label" and "__desc"; the result record has "__format" and
// "__source". Either may be null (nothing is written then).
//
// Threads: the thread of the session's script context.
#pragma once

#include <string>
#include <string_view>

namespace velmoran {

class TRecordSession;
class TSessionCachesAndSettings;
class TSessionScriptHost;
class Tv8JsObject;

// downloadModule (loader type, scheme "velmoran:" or "module:", specifier, the importing
// file's path, request record): whether the module was found.
bool DownloadModule(TSessionCachesAndSettings& session, const std::string& loaderType, const std::string& scheme,
                    const std::string& specifier, const std::string& parent, Tv8JsObject* request);
// loadModule (file path, result record): whether the record received the file's source. For
// the module of a data class the record also gets "__keepCache" true and, when a code cache
// of the text is kept, "__cache" (its bytes: module_code_cache.h).
bool LoadModule(TRecordSession& session, const std::string& path, Tv8JsObject* result);
// The loader's module cache keeper (file path, the engine's code cache of the text the last
// loadModule of the data class module handed over): whether the cache was kept. Once per load;
// any other path or call, and an empty cache, do nothing.
bool KeepModuleCache(const std::string& path, std::string_view cache);
// downloadDataClass (a data class's script name, the importing file's path, request record).
bool DownloadDataClass(TSessionScriptHost& session, const std::string& specifier, const std::string& parent,
                       Tv8JsObject* request);
// With `ahead`: makes and writes the modules of the session's system data classes ahead of a
// context's start-up, from the class cache only (never from the server), and reads their code
// caches, for the downloads and loads of that start-up to take; run beside the making of the context
// (TSessionServices::contextPreparation), while nothing else touches the session. A class it leaves out, or
// whose generator reports anything, is made by its download as before. Without: lets go of
// what the start-up did not take (a later download makes its module again).
void PrepareDataClassModules(TSessionCachesAndSettings& session, bool ahead) noexcept;

}  // namespace velmoran
