#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "client/binding/engine/bootstrap_loader.h"
#include "support/binding_fixture.h"

using namespace velmoran;
using namespace velmoran::test;

// The module host double: the script object Velmoran that the loader asks, recording its calls.
class BootstrapLoaderTest : public BindingTest {
protected:
  void SetUp() override {
    BindingTest::SetUp();
    const std::string foo = WriteFile("Classes/Foo/class.mjs", "export default 'class Foo'; export const id = 7;");
    const std::string app = WriteFile("Apps/Tools/main.mjs", "export const name = 'tools';");
    context_->Run(root_ + "double.js", R"(
      globalThis.hostCalls = [];
      globalThis.Velmoran = {
        downloadDataClass(request, parent, d) {
          hostCalls.push(['class', request, parent].join('|'));
          if (request !== 'Foo') return false;
          d.__path = )" + Quote(foo) + R"(; d.__name = request;
          return true;
        },
        downloadModule(kind, scheme, request, parent, d) {
          hostCalls.push([kind, scheme, request].join('|'));
          if (request === 'Gone') d.__missing = 'Cannot import Gone. The host says why.';
          if (request !== 'Tools') return false;
          d.__path = )" + Quote(app) + R"(;
          return true;
        },
      };
    )");
  }
  static std::string Quote(const std::string& path) { return "'" + path + "'"; }
};

TEST_F(BootstrapLoaderTest, ClassSpecifierLoadsTheModuleTheHostSupplies) {
  EXPECT_EQ(EvalText("import('class:Foo').then((m) => `${m.default}/${m.id}`)"), "class Foo/7");
  EXPECT_EQ(EvalText("hostCalls.join(';')"), "class|Foo|" + root_ + "test.js");
  // A second import asks the host no more.
  EXPECT_EQ(EvalText("import('class:Foo').then((m) => m.default)"), "class Foo");
  EXPECT_EQ(EvalText("String(hostCalls.length)"), "1");
}

// A data class's module lies in the class cache, outside the applications root; the host
// still reads it (it keeps it enciphered outside developer mode).
TEST_F(BootstrapLoaderTest, ClassModulesAreReadThroughTheHost) {
  context_->Run(root_ + "load.js", R"(
    Velmoran.loadModule = (path, result) => {
      hostCalls.push('load|' + path.slice(path.lastIndexOf('/Classes/')));
      result.__format = 'module';
      result.__source = "export default 'read by the host'; export const id = 8;";
      return true;
    };
  )");
  EXPECT_EQ(EvalText("import('class:Foo').then((m) => `${m.default}/${m.id}`)"), "read by the host/8");
  EXPECT_EQ(EvalText("hostCalls.join(';')"), "class|Foo|" + root_ + "test.js;load|/Classes/Foo/class.mjs");
}

TEST_F(BootstrapLoaderTest, ImportFromCacheNeedsAnEarlierImport) {
  EXPECT_EQ(EvalText("importFromCache('class:Foo').default"),
            "<error: Uncaught TypeError: Cannot import class:Foo from cache because it is not imported yet!>");
  EXPECT_EQ(EvalText("import('class:Foo').then(() => importFromCache('class:Foo').default)"), "class Foo");
  // unrequire forgets the module: the cache has it no more, and the next import asks the host again.
  EXPECT_EQ(EvalText("unrequire('class:Foo'); 'ok'"), "ok");
  EXPECT_NE(EvalText("importFromCache('class:Foo')").find("is not imported yet!"), std::string::npos);
  EXPECT_EQ(EvalText("import('class:Foo').then((m) => m.default)"), "class Foo");
  EXPECT_EQ(EvalText("String(hostCalls.length)"), "2");
}

TEST_F(BootstrapLoaderTest, UnknownDataClassIsNotFound) {
  EXPECT_NE(EvalText("import('class:Nobody')").find("Cannot find module 'class:Nobody'"), std::string::npos);
}

TEST_F(BootstrapLoaderTest, ApplicationSpecifiersGoToTheHostAndAreListed) {
  context_->Run(root_ + "app.js", "globalThis.__App = { __descs: [] };");
  for (const char* specifier : {"velmoran:Tools", "app:Tools"}) {
    SCOPED_TRACE(specifier);
    EXPECT_EQ(EvalText(std::string("import('") + specifier + "').then((m) => m.name)"), "tools");
  }
  EXPECT_EQ(EvalText("hostCalls.join(';')"), "import|velmoran:|Tools;import|velmoran:|Tools");
  EXPECT_EQ(EvalText("String(__App.__descs.length)"), "2");
}

// An application the host does not find fails the import with the host's own text when it
// gave one, else with the loader's.
TEST_F(BootstrapLoaderTest, AMissingApplicationFailsWithTheHostsText) {
  EXPECT_EQ(EvalText("import('velmoran:Gone').then(() => 'found', (e) => e.message)"),
            "Cannot import Gone. The host says why.");
  EXPECT_EQ(EvalText("import('app:Nowhere').then(() => 'found', (e) => e.message)"),
            "Cannot find module 'app:Nowhere'");
}

TEST_F(BootstrapLoaderTest, PathImportsMustStayInsideTheApplicationsRoot) {
  WriteFile("Apps/lib/dep.mjs", "export const value = 42;");
  WriteFile("outside.mjs", "export const value = -1;");
  EXPECT_EQ(EvalText("import('./lib/dep.mjs').then((m) => String(m.value))", root_ + "main.js"), "42");
  EXPECT_NE(EvalText("import('../outside.mjs').then((m) => String(m.value))", root_ + "main.js")
                .find("lies outside of the applications root"),
            std::string::npos);
  EXPECT_NE(EvalText("import('" + dir_ + "/outside.mjs').then((m) => String(m.value))", root_ + "main.js")
                .find("lies outside of the applications root"),
            std::string::npos);
  // Built-in modules load as always.
  EXPECT_EQ(EvalText("import('node:path').then((m) => m.basename('/a/b.txt'))", root_ + "main.js"), "b.txt");
}

TEST_F(BootstrapLoaderTest, RequireWorksFromTheRootAndTheRootIsTheWorkingFolder) {
  WriteFile("Apps/common.js", "module.exports = { answer: 42 };");
  EXPECT_EQ(EvalText("String(require('./common.js').answer)"), "42");
  EXPECT_EQ(EvalText("process.cwd() + '/'"), root_);
}

TEST_F(BootstrapLoaderTest, UncaughtErrorsAreKeptAndReportedOnce) {
  context_->Run(root_ + "late.js", "setTimeout(() => { throw new Error('late failure'); }, 0);");
  PumpUntil([&] { return !errors_.empty(); });
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].message.find("late failure"), std::string::npos);
  EXPECT_EQ(EvalText("String(_LastUncaughtException && _LastUncaughtException.message)"), "late failure");
}

// What the module cache keeper of the loader was handed: the paths below "/Classes/" and the
// last cache.
struct TKeptCaches {
  static std::vector<std::string>& Paths() {
    static std::vector<std::string> paths;
    return paths;
  }
  static std::string& Last() {
    static std::string last;
    return last;
  }
  static bool Keep(const std::string& path, std::string_view cache) {
    Paths().push_back(path.substr(path.rfind("/Classes/")));
    Last() = std::string(cache);
    return true;
  }
};

// The script text of a byte string as an ArrayBuffer.
std::string ArrayBufferText(const std::string& bytes) {
  std::string list;
  for (const char c : bytes) list += (list.empty() ? "" : ",") + std::to_string(static_cast<unsigned char>(c));
  return "new Uint8Array([" + list + "]).buffer";
}

// The host keeps the engine's code cache of a class module: the loader compiles from the cache
// the host hands over and hands the keeper a new one only when it compiled without (no cache,
// or one the engine refused); a module the host keeps no cache of gives none.
TEST_F(BootstrapLoaderTest, ClassModulesCompileFromTheCodeCacheTheHostKeeps) {
  SetModuleCacheKeeper(&TKeptCaches::Keep);
  context_->Run(root_ + "cache.js", R"(
    globalThis.cacheCase = { keep: true, cache: null };
    Velmoran.loadModule = (path, result) => {
      result.__format = 'module';
      result.__source = "export const id = 9; export function twice(x) { return 2 * x; }";
      result.__keepCache = cacheCase.keep;
      if (cacheCase.cache) result.__cache = cacheCase.cache;
      return true;
    };
    globalThis.importFoo = () => {
      unrequire('class:Foo');
      return import('class:Foo').then((m) => `${m.id}/${m.twice(4)}`);
    };
  )");
  using Paths = std::vector<std::string>;
  const Paths keptOne{"/Classes/Foo/class.mjs"};
  const struct {
    const char* what;
    std::function<std::string()> setUp;  // script run before the import
    Paths kept;                          // what the keeper was handed
  } cases[] = {
      {"no cache yet", [] { return std::string(); }, keptOne},
      {"the kept cache", [] { return "cacheCase.cache = " + ArrayBufferText(TKeptCaches::Last()) + ";"; }, {}},
      {"a cache the engine refuses",
       [] { return std::string("cacheCase.cache = new Uint8Array([1, 2, 3, 4, 5, 6, 7, 8]).buffer;"); }, keptOne},
      {"an empty cache", [] { return std::string("cacheCase.cache = new ArrayBuffer(0);"); }, keptOne},
      {"a module the host keeps no cache of",
       [] { return std::string("cacheCase.keep = false; cacheCase.cache = null;"); }, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    context_->Run(root_ + "setup.js", c.setUp());
    TKeptCaches::Paths().clear();
    EXPECT_EQ(EvalText("importFoo()"), "9/8");
    EXPECT_EQ(TKeptCaches::Paths(), c.kept);
    if (!c.kept.empty()) EXPECT_FALSE(TKeptCaches::Last().empty());
  }
  SetModuleCacheKeeper(nullptr);
}

// The loader's host functions are not among the globals scripts see; the loader keeps them.
TEST_F(BootstrapLoaderTest, TheHostFunctionsStayInTheLoader) {
  EXPECT_EQ(EvalText("[typeof __velmoranInsideRoot, typeof __velmoranKeepModuleCache, "
                     "Object.getOwnPropertyNames(globalThis).filter((n) => n.startsWith('__velmoran')).length].join()"),
            "undefined,undefined,0");
  for (const THostFunction& fn : BootstrapHostFunctions()) {
    const std::string name(fn.name, fn.name + std::char_traits<char16_t>::length(fn.name));
    EXPECT_EQ(EvalText("typeof " + name), "undefined") << name;
  }
}

// A module's URL is the one Node.js makes of its path, whether the path needs escaping or not,
// and the host is handed back the path of that URL.
TEST_F(BootstrapLoaderTest, ModuleURLsAreThoseNodeMakesOfTheirPaths) {
  const struct {
    const char* request;
    const char* file;
  } cases[] = {
      {"Plain", "Classes/Plain_1.x-y/class.mjs"},
      {"Spaced", "Classes/Data Class/class.mjs"},
      {"Marked", "Classes/100% #1 ~a?b/class.mjs"},
      {"Dotted", "Classes/Plain_1.x-y/../.Dotted/class.mjs"},
      {"Unicode", "Classes/Größe/class.mjs"},
  };
  std::string paths = "{";
  for (const auto& c : cases) {
    const std::string path = WriteFile(c.file, "export const url = import.meta.url;");
    paths += std::string("'") + c.request + "': " + Quote(path) + ",";
  }
  context_->Run(root_ + "urls.js", "globalThis.paths = " + paths + R"(};
    globalThis.loaded = [];
    Velmoran.downloadDataClass = (request, parent, d) => {
      d.__path = paths[request];
      return true;
    };
    Velmoran.loadModule = (path, result) => {
      loaded.push(path);
      return false;
    };
  )");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    const std::string request = c.request;
    EXPECT_EQ(EvalText("(async () => {\n"
                       "  const { pathToFileURL, fileURLToPath } = require('url');\n"
                       "  const path = paths['" + request + "'];\n"
                       "  const expected = pathToFileURL(path).href;\n"
                       "  loaded.length = 0;\n"
                       "  const m = await import('class:" + request + "');\n"
                       "  const host = loaded.join('|');\n"
                       "  if (m.url !== expected) return `url ${m.url}, not ${expected}`;\n"
                       "  if (host !== fileURLToPath(expected)) return `host path ${host}`;\n"
                       "  return importFromCache('class:" + request + "').url === expected ? 'ok' : 'not cached';\n"
                       "})()"),
              "ok");
  }
}
