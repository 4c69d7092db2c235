// The engine's code cache of a data class's module, kept beside the module in the class's
// cache folder: a module compiled from its cache is neither parsed nor compiled again. The
// module's text is made anew at every start and is the same from run to run, so its cache
// serves every later run until the class or the engine changes.
//
// The file ("<module>.cache") is enciphered like the module itself (AES-256-CBC under the
// settings "FileKey" and "PasswordIV"): the cache holds the module's code and names. Inside:
// the magic "VMCC", the form's number (1), the engine's version text, the SHA-256 of the
// module's text, the SHA-256 of the cache bytes and the cache bytes. A file whose engine
// version or text differ, that does not decipher or whose bytes do not check is not handed
// over: the module is compiled from its text and a new cache replaces the file.
//
// Threads: any; each call works on its own file.
#pragma once

#include <string>
#include <string_view>

namespace velmoran {

// The cache file of a module.
std::string ModuleCodeCachePath(const std::string& modulePath);

// The SHA-256 of a module's text, the key of its cache.
std::string ModuleTextHash(std::string_view text);

// The cache bytes kept for the module's text under this engine version; empty when there is
// no cache or it does not fit. A cache that fits is not written again, so the temporary files
// that killed writes of it left are removed here. Never raises.
std::string ReadModuleCodeCache(const std::string& modulePath, const std::string& textHash,
                                const std::string& engineVersion);

// Keeps the cache bytes of the module's text (the file is replaced whole, not flushed to
// disk: it is made again whenever it is lost). Empty bytes remove nothing and write nothing.
// Raises when the file cannot be written.
void WriteModuleCodeCache(const std::string& modulePath, const std::string& textHash,
                          const std::string& engineVersion, std::string_view cache);

}  // namespace velmoran
