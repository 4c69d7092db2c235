#include "engine_bridge/eval_wrapper_source.h"

namespace velmoran::v8bridge {

// The module loader is built on vm.SourceTextModule and vm.SyntheticModule (available with
// --experimental-vm-modules):
// - resolution and loading go through hooks registered with require('module').registerHooks
//   (the synchronous hook shape: resolve(specifier, context, nextResolve) and
//   load(url, context, nextLoad)), most recent first, ending in the default steps;
// - by default, built-in modules and CommonJS packages become synthetic modules over
//   require, relative paths and file URLs are read from disk (".mjs", or ".js" in a package
//   of type "module", as ES modules);
// - a load result may carry the engine's code cache of the module's text ("cachedData", a
//   Uint8Array) and a function that keeps a new one ("keepCachedData"): a module compiled
//   without a cache (none given, or the engine refused the one given) hands its fresh cache to
//   that function before it is linked;
// - loaded modules are kept by URL in require('module').esmLoader.cache;
// - import() in evaluated scripts and in modules goes through the same loader;
// - the import assertions of an import (`assert { type: 'json' }`) reach the hooks in their
//   context ("importAssertions", also as "importAttributes") and are checked against the
//   module's format as Node.js checks them: a JSON module needs the type "json", any other
//   module must assert no type, and "json" is the only type there is.
const char* const kEvalWrapperSource = R"JS((() => {
  'use strict';
  const { runInThisContext, SourceTextModule, SyntheticModule } = require('vm');
  const { pathToFileURL, fileURLToPath } = require('url');
  const path = require('path');
  const fs = require('fs');
  const Module = require('module');
  const builtins = new Set(Module.builtinModules);

  const cache = new Map();
  const formats = new WeakMap();
  const linking = new WeakMap();
  const hooks = [];

  const isBuiltin = (s) => s.startsWith('node:') || builtins.has(s);

  function packageType(file) {
    let dir = path.dirname(file);
    for (;;) {
      const json = path.join(dir, 'package.json');
      if (fs.existsSync(json)) {
        try {
          return JSON.parse(fs.readFileSync(json, 'utf8')).type === 'module' ? 'module' : 'commonjs';
        } catch (e) {
          return 'commonjs';
        }
      }
      const up = path.dirname(dir);
      if (up === dir) return 'commonjs';
      dir = up;
    }
  }

  function formatOf(url) {
    if (!url.startsWith('file:')) return undefined;
    const file = fileURLToPath(url);
    switch (path.extname(file)) {
      case '.mjs': return 'module';
      case '.cjs': return 'commonjs';
      case '.json': return 'json';
      case '.js': return packageType(file);
      default: return 'commonjs';
    }
  }

  function notFound(specifier, parentURL) {
    const e = new Error(`Cannot find module '${specifier}' imported from ${parentURL}`);
    e.code = 'ERR_MODULE_NOT_FOUND';
    return e;
  }

  // A bare specifier of a package whose package.json has "exports": the export that the
  // import conditions choose ("node", "import", then "default", in the order of the map), so
  // that packages that export ES modules to import only are found. Answers the file URL, or
  // undefined when no package of that name has an exports map (then require's resolution
  // applies); an export that the map does not give is not found.
  function resolvePackageExports(specifier, parentURL, conditions) {
    const m = /^((?:@[^/]+\/)?[^/@][^/]*)(\/.*)?$/.exec(specifier);
    if (!m || m[1].includes('\\') || m[1].includes('%')) return undefined;
    const name = m[1];
    const subpath = '.' + (m[2] ?? '');
    let dir = path.dirname(fileURLToPath(parentURL));
    for (;;) {
      const packageDir = path.join(dir, 'node_modules', name);
      const json = path.join(packageDir, 'package.json');
      if (fs.existsSync(json)) {
        let description;
        try {
          description = JSON.parse(fs.readFileSync(json, 'utf8'));
        } catch (e) {
          return undefined;
        }
        if (description === null || typeof description !== 'object' || description.exports === undefined) {
          return undefined;
        }
        const target = exportsTarget(description.exports, subpath, new Set([...(conditions ?? []), 'default']));
        if (target === undefined) throw notFound(specifier, parentURL);
        const file = path.resolve(packageDir, target);
        if (file !== packageDir && !file.startsWith(packageDir + path.sep)) throw notFound(specifier, parentURL);
        if (!fs.existsSync(file)) throw notFound(specifier, parentURL);
        return pathToFileURL(file).href;
      }
      const parent = path.dirname(dir);
      if (parent === dir) return undefined;
      dir = parent;
    }
  }

  // The target of a subpath ("." or "./x") in an exports map, with "*" patterns; undefined
  // when the map does not export it.
  function exportsTarget(exportsMap, subpath, conditions) {
    const isSubpathMap = exportsMap !== null && typeof exportsMap === 'object' && !Array.isArray(exportsMap) &&
      Object.keys(exportsMap).some((k) => k.startsWith('.'));
    const map = isSubpathMap ? exportsMap : { '.': exportsMap };
    if (Object.prototype.hasOwnProperty.call(map, subpath) && !subpath.includes('*')) {
      return conditionalTarget(map[subpath], undefined, conditions);
    }
    let best;
    for (const key of Object.keys(map)) {
      const star = key.indexOf('*');
      if (star < 0 || star !== key.lastIndexOf('*')) continue;
      const prefix = key.slice(0, star);
      const suffix = key.slice(star + 1);
      if (!subpath.startsWith(prefix) || subpath === prefix || subpath.length < key.length - 1) continue;
      if (suffix && !subpath.endsWith(suffix)) continue;
      if (!best || prefix.length > best.prefix.length ||
          (prefix.length === best.prefix.length && key.length > best.key.length)) {
        best = { key, prefix, match: subpath.slice(prefix.length, subpath.length - suffix.length) };
      }
    }
    return best ? conditionalTarget(map[best.key], best.match, conditions) : undefined;
  }

  function conditionalTarget(target, match, conditions) {
    if (typeof target === 'string') {
      if (!target.startsWith('./')) return undefined;
      const resolved = match === undefined ? target : target.split('*').join(match);
      if (resolved.split(/[\\/]/).some((part) => part === '..' || part === 'node_modules')) return undefined;
      return resolved;
    }
    if (Array.isArray(target)) {
      for (const item of target) {
        const resolved = conditionalTarget(item, match, conditions);
        if (resolved !== undefined) return resolved;
      }
      return undefined;
    }
    if (target !== null && typeof target === 'object') {
      for (const key of Object.keys(target)) {
        if (!conditions.has(key)) continue;
        const resolved = conditionalTarget(target[key], match, conditions);
        if (resolved !== undefined) return resolved;
      }
    }
    return undefined;
  }

  // The type that an import must assert for a module of the format: 'json' for JSON, null
  // for the formats that take none, undefined for a format without a rule.
  function assertedTypeOf(format) {
    if (format === 'json') return 'json';
    if (format === 'module' || format === 'commonjs' || format === 'builtin' || format === 'wasm') return null;
    return undefined;
  }

  function assertionError(code, message) {
    const e = new TypeError(message);
    e.code = code;
    return e;
  }

  function checkAssertions(url, format, assertions) {
    const needed = assertedTypeOf(format);
    if (needed === undefined) return;
    const given = assertions !== null && typeof assertions === 'object' &&
      Object.prototype.hasOwnProperty.call(assertions, 'type');
    const type = given ? assertions.type : undefined;
    if (needed === null ? !given : type === needed) return;
    if (!given) {
      throw assertionError('ERR_IMPORT_ASSERTION_TYPE_MISSING',
        `Module "${url}" needs an import assertion of type "${needed}"`);
    }
    if (typeof type !== 'string') {
      throw assertionError('ERR_INVALID_ARG_TYPE', 'The "type" import assertion must be of type string');
    }
    if (type !== 'json') {
      throw assertionError('ERR_IMPORT_ASSERTION_TYPE_UNSUPPORTED', `Import assertion type "${type}" is unsupported`);
    }
    throw assertionError('ERR_IMPORT_ASSERTION_TYPE_FAILED', `Module "${url}" is not of type "${type}"`);
  }

  function defaultResolve(specifier, context) {
    const parentURL = context.parentURL;
    if (isBuiltin(specifier)) {
      return { url: specifier.startsWith('node:') ? specifier : 'node:' + specifier, format: 'builtin' };
    }
    if (specifier.startsWith('./') || specifier.startsWith('../') || specifier.startsWith('/') ||
        specifier.startsWith('file:')) {
      const url = new URL(specifier, parentURL).href;
      if (!fs.existsSync(fileURLToPath(url))) throw notFound(specifier, parentURL);
      return { url, format: formatOf(url) };
    }
    if (/^[a-zA-Z][a-zA-Z0-9+.-]*:/.test(specifier)) throw notFound(specifier, parentURL);
    const exported = resolvePackageExports(specifier, parentURL, context.conditions);
    if (exported) return { url: exported, format: formatOf(exported) };
    let file;
    try {
      file = Module.createRequire(fileURLToPath(parentURL)).resolve(specifier);
    } catch (e) {
      throw notFound(specifier, parentURL);
    }
    if (isBuiltin(file)) return { url: 'node:' + file, format: 'builtin' };
    const url = pathToFileURL(file).href;
    return { url, format: formatOf(url) };
  }

  function defaultLoad(url, context) {
    const format = context.format ?? formatOf(url);
    if (format === 'builtin' || format === 'commonjs') return { format, source: null };
    if (url.startsWith('file:')) return { format, source: fs.readFileSync(fileURLToPath(url), 'utf8') };
    throw new Error(`Cannot load module ${url}: unsupported URL`);
  }

  function chain(name, last) {
    let next = last;
    for (const h of hooks) {
      const hook = h[name];
      if (typeof hook !== 'function') continue;
      const inner = next;
      next = (value, context) => hook(value, context, inner);
    }
    return next;
  }

  function resolve(specifier, parentURL, assertions) {
    const base = { parentURL, conditions: ['node', 'import'], importAssertions: assertions,
                   importAttributes: assertions };
    const run = chain('resolve', (s, c) => defaultResolve(s, { ...base, ...c }));
    const result = run(specifier, base);
    if (!result || typeof result.url !== 'string') throw notFound(specifier, parentURL);
    return result;
  }

  function load(url, format, assertions) {
    const base = { format, conditions: ['node', 'import'], importAssertions: assertions,
                   importAttributes: assertions };
    const run = chain('load', (u, c) => defaultLoad(u, { ...base, ...c }));
    const result = run(url, base) || {};
    return {
      format: result.format ?? format ?? formatOf(url),
      source: result.source,
      cachedData: result.cachedData,
      keepCachedData: result.keepCachedData,
    };
  }

  function synthetic(url, exports) {
    const names = exports !== null && (typeof exports === 'object' || typeof exports === 'function')
      ? Object.keys(exports).filter((n) => n !== 'default') : [];
    return new SyntheticModule([...names, 'default'], function () {
      for (const n of names) this.setExport(n, exports[n]);
      this.setExport('default', exports);
    }, { identifier: url });
  }

  // A module of source text, compiled from the code cache when one is given and the engine
  // takes it; a cache the engine refuses only costs the compile without it.
  function sourceTextModule(url, source, cachedData, keepCachedData) {
    const text = typeof source === 'string' ? source : Buffer.from(source).toString('utf8');
    const options = {
      identifier: url,
      initializeImportMeta(meta) { meta.url = url; },
      importModuleDynamically: (specifier, module, assertions) => importModule(specifier, url, assertions),
    };
    if (ArrayBuffer.isView(cachedData) && cachedData.byteLength > 0) {
      try {
        return new SourceTextModule(text, { ...options, cachedData });
      } catch (e) {
        if (!e || e.code !== 'ERR_VM_MODULE_CACHED_DATA_REJECTED') throw e;
      }
    }
    const m = new SourceTextModule(text, options);
    if (typeof keepCachedData === 'function') {
      try {
        keepCachedData(m.createCachedData());
      } catch (e) {
        // A cache that cannot be kept is made again next time.
      }
    }
    return m;
  }

  function makeModule(url, format, loaded) {
    const source = loaded.source;
    switch (format) {
      case 'module':
        return sourceTextModule(url, source, loaded.cachedData, loaded.keepCachedData);
      case 'builtin':
        return synthetic(url, require(url.startsWith('node:') ? url.slice(5) : url));
      case 'commonjs': {
        const file = fileURLToPath(url);
        return synthetic(url, Module.createRequire(file)(file));
      }
      case 'json':
        return synthetic(url, JSON.parse(String(source)));
      default:
        throw new Error(`Unknown module format "${format}" for ${url}`);
    }
  }

  // The import assertions of an import, as the hooks see them (an empty object for none).
  function assertionsOf(assertions) {
    return assertions !== null && typeof assertions === 'object' ? { ...assertions } : {};
  }

  function getModule(specifier, parentURL, assertions) {
    const asserted = assertionsOf(assertions);
    const resolved = resolve(specifier, parentURL, asserted);
    let m = cache.get(resolved.url);
    if (m) {
      checkAssertions(resolved.url, formats.get(m), asserted);
      return m;
    }
    const loaded = load(resolved.url, resolved.format, asserted);
    checkAssertions(resolved.url, loaded.format, asserted);
    m = makeModule(resolved.url, loaded.format, loaded);
    cache.set(resolved.url, m);
    formats.set(m, loaded.format);
    return m;
  }

  const linker = (specifier, referencing, extra) => getModule(specifier, referencing.identifier, extra && extra.assert);

  async function importModule(specifier, parentURL, assertions) {
    const m = getModule(specifier, parentURL, assertions);
    if (m.status === 'unlinked') {
      const p = m.link(linker);
      linking.set(m, p);
      try { await p; } finally { linking.delete(m); }
    } else if (linking.has(m)) {
      await linking.get(m);
    }
    await m.evaluate();
    if (m.status === 'errored') throw m.error;
    return m;
  }

  if (typeof Module.registerHooks !== 'function') {
    Object.defineProperty(Module, 'registerHooks', {
      value: function registerHooks(h) {
        const entry = { resolve: h && h.resolve, load: h && h.load };
        hooks.push(entry);
        return { deregister() { const i = hooks.indexOf(entry); if (i >= 0) hooks.splice(i, 1); } };
      },
      configurable: true, writable: true, enumerable: false,
    });
  }
  if (!Module.esmLoader) {
    Object.defineProperty(Module, 'esmLoader', {
      value: Object.freeze({
        cache,
        import: async (specifier, parentURL, assertions) =>
          (await importModule(specifier, parentURL, assertions)).namespace,
      }),
      configurable: true, writable: false, enumerable: false,
    });
  }

  return function evalWrapper(code, filename) {
    const parentURL = pathToFileURL(filename).href;
    return runInThisContext(code, {
      filename,
      displayErrors: true,
      importModuleDynamically: (specifier, script, assertions) => importModule(specifier, parentURL, assertions),
    });
  };
})())JS";

}  // namespace velmoran::v8bridge
