/*
 * Evaluates scripts that call import() and checks how specifiers are resolved, how modules are
 * loaded and how failures are reported. The script name passed to Eval or EvalText lies in
 * kModulesDir, so relative specifiers and package names are looked up from there. The promise of
 * an import is settled by the time the call returns: its value arrives as the result, a rejection
 * as one entry in call_errors_. Two tests first evaluate a script that registers Node.js module
 * hooks, which then act on the imports that follow in the same test.
 */
#include "engine_fixture.h"

using namespace velmoran;
using namespace velmoran::test;

namespace {

// Copies each char into one char16_t without decoding, so it is right for ASCII text only; a
// multi-byte UTF-8 character would become several units.
std::u16string Widen(const std::string& s) {
  return std::u16string(s.begin(), s.end());
}

// Ends in a slash so that a script name can be appended directly. That name only says where the
// script counts as being; its text comes from the Eval call.
const std::u16string kModulesDir = Widen(VELMORAN_TEST_DATA) + u"/modules/";

}  // namespace

class ModuleLoaderTest : public ContextTest {};

TEST_F(ModuleLoaderTest, ScriptImportsARelativeModuleFile) {
  int32_t value = 0;
  TArg arg{kV8Int32, &value, 0, nullptr};
  ASSERT_TRUE(Eval(u"import('./dep.mjs').then((m) => m.value)", &arg, kModulesDir + u"main.js"));
  EXPECT_EQ(value, 42);
  EXPECT_TRUE(call_errors_.empty());
}

TEST_F(ModuleLoaderTest, ModulesSeeBuiltinsAndCommonJsFiles) {
  EXPECT_EQ(EvalText(u"import('./dep.mjs').then((m) => `${m.name}/${m.count}`)", kModulesDir + u"main.js"),
            "dep.mjs/3");
}

// Packages below node_modules: an exports map is read with the import conditions (a package
// that exports ES modules to import only, a conditional map without subpaths, a "*" pattern,
// a scoped name); a package without one is found as require finds it.
TEST_F(ModuleLoaderTest, PackagesResolveThroughTheirExportsForImport) {
  const struct {
    const char16_t* script;
    const char* expected;
  } cases[] = {
      {u"import('esm-only').then((m) => m.kind)", "esm-only"},
      {u"import('esm-only/feature/extra').then((m) => m.default)", "extra"},
      {u"import('dual').then((m) => m.via)", "import"},
      {u"import('@demo/scoped').then((m) => m.scoped)", "yes"},
      {u"import('legacy').then((m) => String(m.legacy))", "true"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EvalText(c.script, kModulesDir + u"main.js"), c.expected) << Narrow(c.script);
  }
  EXPECT_TRUE(call_errors_.empty());
}

// What the exports map does not give is not found, also a target that leaves the package.
TEST_F(ModuleLoaderTest, PackageExportsGiveNothingElse) {
  for (const char16_t* specifier : {u"esm-only/hidden", u"esm-only/lib/extra.js", u"esm-only/escape",
                                    u"esm-only/feature/missing"}) {
    call_errors_.clear();
    EXPECT_FALSE(Eval(u"import('" + std::u16string(specifier) + u"')", nullptr, kModulesDir + u"main.js"));
    ASSERT_EQ(call_errors_.size(), 1u) << Narrow(specifier);
    // Looks for a part of the text only, as the report puts its own prefix before the message. The
    // specifier is quoted as the script wrote it, not as a resolved path.
    EXPECT_NE(Narrow(call_errors_[0].text).find("Cannot find module '" + Narrow(specifier) + "'"),
              std::string::npos)
        << Narrow(call_errors_[0].text);
  }
  call_errors_.clear();
}

TEST_F(ModuleLoaderTest, EvalModuleBehavesLikeEvalScript) {
  int32_t value = 0;
  TArg arg{kV8Int32, &value, 0, nullptr};
  // lib.mjs exports answer as 41, as the assertions test below shows, and its default function
  // turns that into 42. The last argument is what sets this call apart from the others here; the
  // relative import and the result work the same way.
  ASSERT_TRUE(Eval(u"import('./lib.mjs').then((m) => m.default(m.answer))", &arg, kModulesDir + u"m.js", true));
  EXPECT_EQ(value, 42);
}

TEST_F(ModuleLoaderTest, AModuleIsLoadedOnce) {
  // Both imports start before either has settled, so the comparison also covers a second request
  // for a module that is still loading.
  EXPECT_EQ(EvalText(u"Promise.all([import('./lib.mjs'), import('./lib.mjs')]).then(([a, b]) => String(a === b))",
                     kModulesDir + u"main.js"),
            "true");
}

TEST_F(ModuleLoaderTest, MissingModulesAreReported) {
  // The error names the module that could not be found, not the one asked for: the script imports
  // ./broken.mjs, and the text quotes ./does-not-exist.mjs.
  EXPECT_FALSE(Eval(u"import('./broken.mjs')", nullptr, kModulesDir + u"main.js"));
  ASSERT_EQ(call_errors_.size(), 1u);
  EXPECT_NE(Narrow(call_errors_[0].text).find("Cannot find module './does-not-exist.mjs'"), std::string::npos);
  call_errors_.clear();
  // With no hook to answer it, a class: specifier fails just as a missing file does.
  EXPECT_FALSE(Eval(u"import('class:Nobody')", nullptr, kModulesDir + u"main.js"));
  ASSERT_EQ(call_errors_.size(), 1u);
  EXPECT_NE(Narrow(call_errors_[0].text).find("Cannot find module 'class:Nobody'"), std::string::npos);
}

TEST_F(ModuleLoaderTest, RegisteredHooksSupplyCustomModules) {
  // For class:Foo, resolve drops the 6 characters of `class:` and gives the URL
  // velmoran-class:Foo; load drops the 15 of `velmoran-class:` and builds a module whose default
  // export is 'class Foo'. Everything else has to go on to next, or ordinary modules would no
  // longer load. shortCircuit tells Node.js that a hook left out next on purpose.
  const char16_t* simple = uR"(
    require('module').registerHooks({
      resolve(specifier, context, next) {
        if (specifier.startsWith('class:'))
          return { url: 'velmoran-class:' + specifier.slice(6), format: 'module', shortCircuit: true };
        return next(specifier, context);
      },
      load(url, context, next) {
        if (url.startsWith('velmoran-class:'))
          return { format: 'module', shortCircuit: true, source: `export default 'class ${url.slice(15)}';` };
        return next(url, context);
      },
    });
  )";
  ASSERT_TRUE(Eval(simple, nullptr, kModulesDir + u"hooks.js"));
  EXPECT_EQ(EvalText(u"import('class:Foo').then((m) => m.default)", kModulesDir + u"main.js"), "class Foo");
  // The cache is keyed by the URL that resolve gave, not by the specifier in the script.
  EXPECT_EQ(EvalText(u"String(require('module').esmLoader.cache.has('velmoran-class:Foo'))"), "true");
}

// The assertions of an import are checked against the module's format: JSON needs the type
// "json", a script module takes none, and "json" is the only type there is; a static import
// asserts as a dynamic one does.
TEST_F(ModuleLoaderTest, ImportAssertionsAreCheckedAgainstTheFormat) {
  const struct {
    const char16_t* script;
    const char* expected;  // the value, or a text the error holds
    bool fails;
  } cases[] = {
      {u"import('./settings.json', { assert: { type: 'json' } }).then((m) => String(m.default.answer))", "42", false},
      {u"import('./json_user.mjs').then((m) => String(m.default))", "42", false},
      {u"import('./lib.mjs').then((m) => String(m.answer))", "41", false},
      {u"import('./settings.json')", "needs an import assertion of type \"json\"", true},
      {u"import('./lib.mjs', { assert: { type: 'json' } })", "is not of type \"json\"", true},
      {u"import('node:path', { assert: { type: 'json' } })", "is not of type \"json\"", true},
      {u"import('./settings.json', { assert: { type: 'css' } })", "Import assertion type \"css\" is unsupported", true},
  };
  for (const auto& c : cases) {
    call_errors_.clear();
    if (c.fails) {
      EXPECT_FALSE(Eval(c.script, nullptr, kModulesDir + u"main.js")) << Narrow(c.script);
      ASSERT_EQ(call_errors_.size(), 1u) << Narrow(c.script);
      EXPECT_NE(Narrow(call_errors_[0].text).find(c.expected), std::string::npos) << Narrow(call_errors_[0].text);
    } else {
      EXPECT_EQ(EvalText(c.script, kModulesDir + u"main.js"), c.expected) << Narrow(c.script);
    }
  }
  call_errors_.clear();
}

// The hooks see the assertions of the import in their context.
TEST_F(ModuleLoaderTest, HooksSeeTheImportAssertions) {
  // resolve writes the assertions it sees into the URL, and load puts that part beside the
  // assertions it sees itself, so one string shows both: first what resolve got, then what load
  // got. The outer JSON.stringify turns the string into a valid literal in spite of the quotation
  // marks inside it.
  const char16_t* probe = uR"(
    require('module').registerHooks({
      resolve(specifier, context, next) {
        if (specifier === 'assert-probe')
          return { url: 'velmoran-probe:' + JSON.stringify(context.importAssertions), format: 'module',
                   shortCircuit: true };
        return next(specifier, context);
      },
      load(url, context, next) {
        if (url.startsWith('velmoran-probe:'))
          return { format: 'module', shortCircuit: true,
                   source: `export default ${JSON.stringify(url.slice(15) + ' ' + JSON.stringify(context.importAssertions))};` };
        return next(url, context);
      },
    });
  )";
  ASSERT_TRUE(Eval(probe, nullptr, kModulesDir + u"hooks.js"));
  EXPECT_EQ(EvalText(u"import('assert-probe', { assert: { kind: 'x' } }).then((m) => m.default)", kModulesDir + u"main.js"),
            R"({"kind":"x"} {"kind":"x"})");
  // Without assertions the hooks get an empty object, not undefined. The URL differs from that of
  // the import above, because the assertions are part of it, so the module cached there is not
  // given back.
  EXPECT_EQ(EvalText(u"import('assert-probe').then((m) => m.default)", kModulesDir + u"main.js"), "{} {}");
}
