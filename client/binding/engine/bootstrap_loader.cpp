/*
 * Builds the script that sets up module loading in a context and supplies the two native functions
 * it calls back. The script moves both functions from the global object into its closure, then
 * registers a resolve hook, which turns a specifier into a file URL and remembers descriptors the
 * host filled, and a load hook, which takes the source from the host's loadModule where that
 * answers true. The first function decides whether a file that a path specifier resolved to may be
 * imported; the second passes a new code cache to the process-wide keeper. Both answer the script
 * with a boolean.
 */
#include "client/binding/engine/bootstrap_loader.h"

#include <atomic>

#include "client/binding/engine/v8_context.h"
#include "common/base/var_utils.h"
#include "platform/confined_path.h"
#include "platform/utf_codec.h"

namespace velmoran {

using namespace v8bridge;

namespace {

// ROOT is replaced by the root folder as a script string literal.
const char* const kLoaderSource = R"JS((() => {
  'use strict';
  // First, so that an error the host has reported does not also end in the engine's banner.
  process.on('uncaughtException', (error) => { globalThis._LastUncaughtException = error; });
  process.on('unhandledRejection', (reason) => { globalThis._LastUnhandledRejection = reason; });

  const Module = require('module');
  const fs = require('fs');
  const { pathToFileURL, fileURLToPath } = require('url');
  // The host's own functions live on in this closure only.
  const insideRoot = globalThis.__velmoranInsideRoot;
  const keepModuleCache = globalThis.__velmoranKeepModuleCache;
  delete globalThis.__velmoranInsideRoot;
  delete globalThis.__velmoranKeepModuleCache;
  const rootDir = ROOT;
  const rootURL = pathToFileURL(rootDir + '/').href;
  const esmCache = Module.esmLoader.cache;
  const descriptors = new Map();
  const classModules = new Set();  // the URLs of the modules that "class:" specifiers named

  const newDescriptor = () => ({
    __dir: '', __path: '', __class: '', __id: '', __name: '', __label: '', __desc: '', __time: new Date(),
    __missing: '',
  });
  // Paths and file URLs, each converted once: the host names modules by path, the engine's
  // loader by URL, and every module is looked up both ways. A rooted path of ASCII letters,
  // digits, "_", "." and "-" only, with no empty, "." or ".." segment, is its URL's path as it
  // stands.
  const plainPath = /^(?:\/(?!\.\.?(?:\/|$))[A-Za-z0-9_.-]+)+\/?$/;
  const urlOfPath = new Map();
  const pathOfURL = new Map();
  function fileURL(path) {
    let url = urlOfPath.get(path);
    if (url === undefined) {
      const plain = plainPath.test(path);
      url = plain ? 'file://' + path : pathToFileURL(path).href;
      urlOfPath.set(path, url);
      if (plain) pathOfURL.set(url, path);
    }
    return url;
  }
  function filePath(url) {
    let path = pathOfURL.get(url);
    if (path === undefined) {
      path = fileURLToPath(url);
      pathOfURL.set(url, path);
    }
    return path;
  }
  const parentPath = (context) => {
    const parent = context && context.parentURL;
    return typeof parent === 'string' && parent.startsWith('file:') ? filePath(parent) : '';
  };
  // The host's own text when it said why it found nothing (__missing of the descriptor).
  const notFound = (specifier, missing) => {
    const e = new Error(missing || `Cannot find module '${specifier}'`);
    e.code = 'ERR_MODULE_NOT_FOUND';
    return e;
  };
  function callHost(specifier, name, ...args) {
    const host = globalThis.Velmoran;
    if (!host || typeof host[name] !== 'function')
      throw new Error(`Cannot import ${specifier}. The module host does not offer ${name}.`);
    return host[name](...args) === true;
  }
  function describe(specifier, fill) {
    let desc = descriptors.get(specifier);
    if (!desc) {
      const d = newDescriptor();
      if (fill(d)) {
        descriptors.set(specifier, d);
        desc = d;
      }
    }
    return desc;
  }
  function listed(desc) {
    if (typeof __App !== 'undefined' && __App && Array.isArray(__App.__descs)) __App.__descs.push(desc);
    return true;
  }
  function hostModule(specifier, desc) {
    if (!desc || typeof desc.__path !== 'string' || !desc.__path) throw notFound(specifier);
    return { url: fileURL(desc.__path), format: 'module', shortCircuit: true };
  }
  const isPath = (s) => s === '.' || s === '..' || s.startsWith('./') || s.startsWith('../') ||
      s.startsWith('/') || s.startsWith('file:');
  function confined(specifier, result) {
    if (isPath(specifier) && result && typeof result.url === 'string' && result.url.startsWith('file:') &&
        !insideRoot(filePath(result.url)))
      throw new Error(`Cannot import ${specifier}. The module lies outside of the applications root.`);
    return result;
  }

  Module.registerHooks({
    resolve(specifier, context, next) {
      if (specifier.startsWith('class:')) {
        const request = specifier.slice(6);
        const resolved = hostModule(specifier, describe(specifier,
            (d) => callHost(specifier, 'downloadDataClass', request, parentPath(context), d)));
        classModules.add(resolved.url);
        return resolved;
      }
      if (specifier.startsWith('velmoran:') || specifier.startsWith('app:')) {
        const request = specifier.replace('velmoran:', '').replace('app:', '');
        let missing = '';
        const desc = describe(specifier, (d) => {
          const found = callHost(specifier, 'downloadModule', 'import', 'velmoran:', request, parentPath(context), d);
          if (!found) missing = d.__missing;
          return found && listed(d);
        });
        if (!desc) throw notFound(specifier, missing);
        return hostModule(specifier, desc);
      }
      if (specifier.startsWith('module:')) {
        const request = specifier.slice(7);
        describe(specifier, (d) =>
            callHost(specifier, 'downloadModule', 'import', 'module:', request, parentPath(context), d) &&
            listed(d));
        return confined(request, next(request, context));
      }
      return confined(specifier, next(specifier, context));
    },
    load(url, context, next) {
      // The host reads the script files it keeps (enciphered outside developer mode): those
      // under the applications root and the modules of data classes, which lie in the class
      // cache beside it. For the modules it keeps a code cache of, it hands over the cache it
      // has for the text (__cache) and takes the new one when the module is compiled without.
      const script = url.endsWith('.mjs') || url.endsWith('.js');
      if (script && (classModules.has(url) || (url.startsWith(rootURL) && !url.includes('node_modules')))) {
        const host = globalThis.Velmoran;
        if (host && typeof host.loadModule === 'function') {
          const file = filePath(url);
          const result = { __format: '', __source: '', __cache: null, __keepCache: false };
          if (host.loadModule(file, result) === true) {
            const loaded = { source: result.__source, format: result.__format, shortCircuit: true };
            if (result.__cache instanceof ArrayBuffer) loaded.cachedData = new Uint8Array(result.__cache);
            if (result.__keepCache === true) loaded.keepCachedData = (data) => keepModuleCache(file, data);
            return loaded;
          }
        }
      }
      return next(url, context);
    },
  });

  if (fs.existsSync(rootDir)) process.chdir(rootDir);
  globalThis.require = Module.createRequire(rootDir + '/velmoran.mjs');

  const requireCaches = () => [Module._cache, globalThis.require.cache];
  function forgetFolder(dir) {
    for (const c of requireCaches())
      for (const key of Object.keys(c)) if (key.startsWith(dir)) delete c[key];
    const url = pathToFileURL(dir).href;
    for (const key of [...esmCache.keys()]) if (key.startsWith(url)) esmCache.delete(key);
  }
  function forgetFile(file) {
    for (const c of requireCaches()) delete c[file];
    esmCache.delete(fileURL(file));
  }
  globalThis.unrequire = function unrequire(specifier) {
    const desc = descriptors.get(specifier);
    if (!desc) {
      forgetFile(String(specifier));
      return;
    }
    descriptors.delete(specifier);
    if (desc.__dir) forgetFolder(desc.__dir);
    if (desc.__path) forgetFile(desc.__path);
  };
  globalThis.importFromCache = function importFromCache(specifier) {
    const desc = descriptors.get(specifier);
    const m = desc && desc.__path ? esmCache.get(fileURL(desc.__path)) : undefined;
    if (!m || m.status === 'unlinked' || m.status === 'linking')
      throw new TypeError(`Cannot import ${specifier} from cache because it is not imported yet!`);
    return m.namespace;
  };
})();
)JS";

// Brings the root to one form for the script, which appends its own "/", and for the check in
// InsideRoot. "/srv/apps//" becomes "/srv/apps".
std::string WithoutTrailingDelimiter(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

// Reads the call's argument as the record asks (a text or bytes): the data and its size;
// false when the argument is of another kind or holds nothing.
template <class Read>
bool ReadArgument(Tv8Context* context, V8FunctionCallbackInfo info, int32_t index, int32_t kind, Read read) {
  // Null until the engine fills it, so that a call that delivers nothing is told from one that
  // does.
  const void* data = nullptr;
  // The record carries the address of data: the call leaves the pointer to the argument's contents
  // there, and their size in the record.
  TArg arg{kind, &data, -1, nullptr};
  char16_t* failure = v8_function_argument_get(context->Isolate(), context->Handle(), info, index, &arg);
  const int32_t size = arg._v8VSize;
  // A size of 0 with a pointer counts as found, so a caller that needs contents must test for
  // empty itself, as KeepModuleCache does.
  const bool found = !failure && data && size >= 0;
  // The contents are used before the record is cleared below and not after it; both callers copy
  // them into a string of their own.
  if (found) read(data, static_cast<size_t>(size));
  // Both clears run whether or not the argument was found, so a refused argument leaves neither
  // its error text nor its value behind.
  v8_error_clear(failure);
  v8_value_clear(&arg);
  return found;
}

// The size counts UTF-16 units here, not bytes: "a/é" arrives with length 3 and becomes 4 bytes of
// UTF-8. When the argument is not found, text keeps what it held.
bool TextArgument(Tv8Context* context, V8FunctionCallbackInfo info, int32_t index, std::string& text) {
  return ReadArgument(context, info, index, kV8String2, [&text](const void* data, size_t length) {
    text = Utf16ToUtf8(std::u16string_view(static_cast<const char16_t*>(data), length));
  });
}

// Takes a view on a buffer, such as a Uint8Array, and here the size counts bytes. The copy does
// not depend on the script's buffer afterwards.
bool BytesArgument(Tv8Context* context, V8FunctionCallbackInfo info, int32_t index, std::string& bytes) {
  return ReadArgument(context, info, index, kV8ArrayBufferView, [&bytes](const void* data, size_t size) {
    bytes.assign(static_cast<const char*>(data), size);
  });
}

void BooleanResult(Tv8Context* context, V8FunctionCallbackInfo info, bool value) {
  // The record takes the address of this byte, so it has to outlive the call that sets the result.
  uint8_t result = value ? 1 : 0;
  TArg out{kV8Boolean, &result, -1, nullptr};
  v8_function_result_set(context->Isolate(), context->Handle(), info, &out);
}

// __velmoranInsideRoot(path): whether the file lies inside the context's applications root.
void InsideRoot(V8FunctionCallbackInfo info, void* context_data, void*) {
  auto* context = static_cast<Tv8Context*>(context_data);
  // No result is set without a context. The loader then reads undefined, which its test takes for
  // "outside", and refuses the import.
  if (!context) return;
  std::string path;
  // The tests run left to right and the first failure means "outside", so a missing or non-text
  // argument is refused as well. A path with a NUL is refused because C file functions end a name
  // there: "/srv/apps/a.js\0.txt" would be checked as one name and opened as another.
  const bool inside = TextArgument(context, info, 0, path) && path.find('\0') == std::string::npos &&
                      IsPathInside(WithoutTrailingDelimiter(context->RootDir()), path);
  BooleanResult(context, info, inside);
}

// The value sits in a function-local static, so it is built at the first use, whichever of the
// setter and the host function comes first. Null means that no keeper is installed.
std::atomic<TModuleCacheKeeper>& ModuleCacheKeeper() {
  static std::atomic<TModuleCacheKeeper> keeper{nullptr};
  return keeper;
}

// __velmoranKeepModuleCache(path, bytes): hands the engine's new code cache of a module to the
// keeper; whether it was kept.
void KeepModuleCache(V8FunctionCallbackInfo info, void* contextData, void*) {
  auto* context = static_cast<Tv8Context*>(contextData);
  if (!context) return;
  // Loaded once, so that the test for null and the call below use the same function even if
  // another is stored in between.
  const TModuleCacheKeeper keeper = ModuleCacheKeeper().load();
  std::string path, cache;
  bool kept = false;
  // The keeper is tested first, so that without one neither argument is fetched or copied. An
  // empty path or an empty cache is answered with false and does not reach the keeper.
  if (keeper && TextArgument(context, info, 0, path) && !path.empty() && BytesArgument(context, info, 1, cache) &&
      !cache.empty()) {
    // A cache that cannot be kept is made again at the next load.
    try {
      // The keeper sees the cache as a view of the local string, which is gone when this function
      // returns; a keeper that needs the bytes for longer must copy them.
      kept = keeper(path, cache);
    } catch (...) {
      // The exception stops here because the caller is the engine, through whose frames a C++
      // exception must not pass.
      kept = false;
    }
  }
  BooleanResult(context, info, kept);
}

}  // namespace

const std::vector<THostFunction>& BootstrapHostFunctions() {
  // The names must match those the loader script reads and deletes from the global object. A
  // function added here alone would stay visible to every script of the context.
  static const std::vector<THostFunction> functions{{u"__velmoranInsideRoot", &InsideRoot},
                                                    {u"__velmoranKeepModuleCache", &KeepModuleCache}};
  // The list is built once and lives as long as the process, so callers may hold on to the
  // reference.
  return functions;
}

// Replaces the keeper for later calls; a call already under way goes on with the one it loaded.
// Passing null turns the keeping off.
void SetModuleCacheKeeper(TModuleCacheKeeper keeper) noexcept { ModuleCacheKeeper().store(keeper); }

std::u16string BootstrapLoaderSource(const std::string& root_dir) {
  std::string source = kLoaderSource;
  // The semicolon belongs to the search text so that the match is the declaration of rootDir. The
  // literal must keep that spelling: without it find returns npos and replace raises
  // std::out_of_range.
  const size_t at = source.find("ROOT;");
  // Four characters are replaced, the word without its semicolon. For "/srv/apps/" the declaration
  // then holds the quoted text /srv/apps, still closed by the semicolon. Quoting makes the folder
  // name a string value in the script instead of part of its code.
  source.replace(at, 4, QuotedJsString(WithoutTrailingDelimiter(root_dir)));
  // Converted last, so that the root, which arrives as UTF-8, and the script text go through the
  // same conversion.
  return Utf8ToUtf16(source);
}

std::string BootstrapScriptName(const std::string& root_dir) {
  std::string name = root_dir;
  // Adds a delimiter only where none stands: "/srv/apps" and "/srv/apps/" both give
  // "/srv/apps/velmoran.js", and an empty root gives "/velmoran.js". Emptiness is tested first
  // because back() needs a character.
  if (name.empty() || name.back() != '/') name += '/';
  return name + "velmoran.js";
}

}  // namespace velmoran
