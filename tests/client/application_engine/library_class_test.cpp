// The script classes Library and LibraryMethod: loading by the names tried, calls with
// numbers, texts and arrays, the mismatch errors, and types this platform does not have.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app_engine_fixture.h"
#include "client/script_api/system/library_js.h"
#include "platform/exception.h"
#include "script_class_rows.h"
#include "support/temp_env.h"

using namespace velmoran;

namespace {

using velmoran::testing::AppEngineTest;

// The call is made for its side effect while the program's statics are initialised; the constant
// only gives it a place to run and is not read.
[[maybe_unused]] const bool kRegistered = velmoran::testing::AddAppEngineRegistration([](Tv8Engine* engine) {
  velmoran::testing::RegisterScriptClassRows(*engine, {"Library", "LibraryMethod"});
});

// The path is pasted between single quotes into script text, so it must contain neither a quote
// nor a backslash.
const std::string kSample = VELMORAN_NATIVE_SAMPLE;

class LibraryClassTest : public AppEngineTest {
protected:
  // The statements' result as text, or "error: " and the message they raised; `lib` is the
  // sample library.
  std::string Run(const std::string& statements) {
    // The arrow function makes "return" legal in the statements, and the try block also covers the
    // loading of the sample library. That library is opened anew on each run, even for rows that
    // do not use `lib`.
    return Eval<std::string>("(() => { try { const lib = new Library('" + kSample + "'); " + statements +
                             " } catch (e) { return 'error: ' + e.message; } })()");
  }
};

TEST_F(LibraryClassTest, CallsWithNumbersTextsAndArrays) {
  // Results are compared as text, hence String() around numbers and "undefined" for a void method
  // or a name the library lacks. The six of text_length are UTF-8 bytes: g and r take one each,
  // the two other letters two each. The wide text is five UTF-16 units in the script but gives 4,
  // as its last character is one wchar_t here. Doubling 2 ** 40 needs a 64-bit long, and
  // 0x12345678 has the high word 0x1234, which is 4660.
  const struct {
    const char* statements;
    const char* result;
  } cases[] = {
      {"return String(new Library('/lib/x86_64-linux-gnu/libm.so.6').getMethod('cos', 'cdecl', 'double', 'double')(0));",
       "1"},
      {"return String(lib.getMethod('sum_ints', 'stdcall', 'int', 'int[]', 'int')([1, 2, 39], 3));", "42"},
      {"return String(lib.getMethod('text_length', '', 'int', 'const char*')('gr\u00fc\u00df'));", "6"},
      {"return String(lib.getMethod('text_length', '', 'int', 'const char *')(null));", "-1"},
      {"return String(lib.getMethod('text_length', '', 'int', 'char const*')('abc'));", "3"},
      {"return lib.getMethod('greeting', 'cdecl', 'const char*')();", "gr\u00fc\u00df dich"},
      {"return String(lib.getMethod('twice_long', 'cdecl', 'long', 'long')(2 ** 40));", "2199023255552"},
      {"return String(lib.getMethod('half_long_double', 'cdecl', 'long double', 'long double')(3));", "1.5"},
      {"return String(lib.getMethod('wide_length', 'cdecl', 'int', 'const wchar_t*')('gr\u00fc\U0001F600'));", "4"},
      {"return String(lib.getMethod('joined_length', 'cdecl', 'int', 'char*[]', 'int')(['ab', 'cde'], 2));", "5"},
      {"return String(lib.getMethod('increment', 'cdecl', 'void', 'int*')(1));", "undefined"},
      {"return String(lib.getMethod('negate_byte', 'cdecl', 'signed char', 'signed char')(5));", "-5"},
      {"return String(lib.getMethod('high_word', 'cdecl', 'unsigned short', 'unsigned int')(0x12345678));", "4660"},
      {"return String(lib.getMethod('no_such_function', 'cdecl', 'int'));", "undefined"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statements);
    EXPECT_EQ(Run(c.statements), c.result);
  }
}

// "const" is dropped wherever it stands in the type text, in any letter case and spacing.
TEST(LibraryTypeTextTest, ConstIsDroppedWhereverItStands) {
  // Spellings that differ only in "const" must give the same code and width. The rows also tie the
  // forms together: "int" is 3 and "int[]" 0x2003, while 258 (0x102) for wide text becomes 0x2102
  // as an array. wchar_t and char16_t share that 0x102, so textWidth (4 or 2) is what tells them
  // apart; it is 0 where the type is no text.
  const struct {
    const char* text;
    uint16_t code;
    int32_t width;
  } cases[] = {
      {"char*", 256, 1},          {"const char*", 256, 1},        {"char const*", 256, 1},
      {"char const *", 256, 1},   {"char* const", 256, 1},        {"const char * const", 256, 1},
      {"CHAR CONST*", 256, 1},    {"wchar_t const*", 258, 4},     {"char16_t const *[]", 0x2102, 2},
      {"int const", 3, 0},        {"int const[]", 0x2003, 0},     {"unsigned const int*", 0x4013, 0},
      {"long double const", 5, 0}, {"void const*", 257, 0},       {"void * const *", 0x4101, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const TLibraryMethodJS::TTypeInfo type = TLibraryMethodJS::GetType(c.text);
    EXPECT_EQ(type.code, c.code);
    EXPECT_EQ(type.textWidth, c.width);
  }
  // A word that merely contains "const" is no "const".
  EXPECT_THROW(TLibraryMethodJS::GetType("constant char*"), std::exception);
  // Without a space "const" is part of a longer word, so it is not dropped and the whole text
  // names no type.
  EXPECT_THROW(TLibraryMethodJS::GetType("charconst*"), std::exception);
}

// A text of no C type is an internal assertion failure whose message ends with the text as
// the script gave it (its "const" and letter case kept); the supported forms still answer.
TEST(LibraryTypeTextTest, ATextOfNoTypeRaisesTheAssertionWithTheTextAsGiven) {
  // The empty text counts as no type too, and "int**" fails although "int*" is supported.
  for (const char* text : {"foo", "quadruple", "", "Const Foo*", "int**"}) {
    SCOPED_TRACE(text);
    // Only EAssertionFailed is caught, so an error of another kind leaves the loop and fails the
    // test instead of passing for the expected one.
    try {
      TLibraryMethodJS::GetType(text);
      ADD_FAILURE() << "no error";
    } catch (const EAssertionFailed& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Not supported Library.getMethod() argument type ") + text);
    }
  }
  EXPECT_EQ(TLibraryMethodJS::GetType("const int").code, 3);
}

TEST_F(LibraryClassTest, RefusesWhatDoesNotMatch) {
  // The first three rows declare valid types and differ from them only in the arguments of the
  // call: too few, a number where an array is declared, an array where a number is declared. The
  // type rows make no call, so getMethod itself has to raise. Leaving out the result type acts
  // like an empty type text, which is why that message ends after "type ".
  const struct {
    const char* statements;
    std::string result;
  } cases[] = {
      {"lib.getMethod('text_length', '', 'int', 'int', 'const char*')(1);",
       "error: Library.getMethod(, ...args) and returned LibraryMethod.call(...args) 'args' parameters are "
       "miss-matched."},
      {"lib.getMethod('sum_ints', '', 'int', 'int[]', 'int')(1, 1);",
       "error: Library.getMethod(, ...args) and returned LibraryMethod.call(...args) 'args' contains array "
       "parameters that are miss-matched."},
      {"lib.getMethod('sum_ints', '', 'int', 'int', 'int')([1], 1);",
       "error: Library.getMethod(, ...args) and returned LibraryMethod.call(...args) 'args' contains array "
       "parameters that are miss-matched."},
      {"lib.getMethod('sum_ints', '', 'int', 'quadruple');",
       "error: Not supported Library.getMethod() argument type quadruple"},
      {"lib.getMethod('sum_ints', 'cdecl', 'foo');", "error: Not supported Library.getMethod() argument type foo"},
      {"lib.getMethod('sum_ints');", "error: Not supported Library.getMethod() argument type "},
      {"lib.getMethod('sum_ints', '', 'int', 'IUnknown*');",
       "error: Library.getMethod() argument type IUnknown* is not supported on this platform"},
      {"lib.getMethod('sum_ints', '', 'int', 'const IDispatch*');",
       "error: Library.getMethod() argument type const IDispatch* is not supported on this platform"},
      {"lib.getMethod('sum_ints', '', 'int', 'variant*');",
       "error: Library.getMethod() argument type variant* is not supported on this platform"},
      {"new LibraryMethod();",
       "error: Cannot create LibraryFunction on its own. Use Library.getFuntion(\"name\") instead."},
      {"new Library('/no/such/lib');", "error: Library /no/such/lib.so or /no/such/lib.x64.so) does not exists!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statements);
    // Statements that raise nothing end in 'called', which no row expects, so a missing error
    // shows up as a mismatch.
    EXPECT_EQ(Run(std::string(c.statements) + " return 'called';"), c.result);
  }
}

// A bare name is taken from the script's folder, where "lib" + name + ".so" is tried.
TEST_F(LibraryClassTest, BareNamesAreTakenFromTheScriptFolder) {
  // The name x serves only to be resolved; cutting it off again leaves the folder against which
  // the script's relative names are taken.
  const std::string folder = Eval<std::string>("__path.dir(__path.resolve('x'))");
  ASSERT_FALSE(folder.empty());
  std::filesystem::create_directories(folder);
  // The test makes no plain sample_copy.so, so the load below depends on the "lib" prefix being
  // tried.
  const std::string copy = folder + "/libsample_copy.so";
  std::filesystem::copy_file(kSample, copy, std::filesystem::copy_options::overwrite_existing);
  EXPECT_EQ(Eval<std::string>("(() => { try { return String(new Library('sample_copy').getMethod('sum_ints', '', 'int',"
                              " 'int[]', 'int')([2, 3], 2)); } catch (e) { return e.message; } })()"),
            "5");
  // The system's math library loads by its full path in the first table, yet the bare name 'm' is
  // refused with two paths in the script's folder.
  EXPECT_EQ(Eval<std::string>("(() => { try { new Library('m'); return 'loaded'; } catch (e) { return e.message; } })()"),
            "Library " + folder + "/m.so or " + folder + "/m.x64.so) does not exists!");
  std::filesystem::remove(copy);
}

// The builds named after the architecture load when the plain name does not.
TEST_F(LibraryClassTest, ArchitectureNamedBuildsLoad) {
  const std::string folder = Eval<std::string>("__path.dir(__path.resolve('x'))");
  ASSERT_FALSE(folder.empty());
  std::filesystem::create_directories(folder);
  // Each build is put in place alone, so the load can succeed only through the ending of that
  // round.
  for (const std::string build : {".x64.so", ".Win64.so"}) {
    SCOPED_TRACE(build);
    const std::string copy = folder + "/arch_copy" + build;
    std::filesystem::copy_file(kSample, copy, std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(Eval<std::string>("(() => { try { return String(new Library('arch_copy').getMethod('sum_ints', '',"
                                " 'int', 'int[]', 'int')([2, 3], 2)); } catch (e) { return e.message; } })()"),
              "5");
    // Without this the .x64.so copy would still be there in the second round and could answer in
    // place of .Win64.so.
    std::filesystem::remove(copy);
  }
}

// A method of an unloaded library raises instead of calling into unmapped code.
TEST_F(LibraryClassTest, MethodsOfUnloadedLibrariesRaise) {
  // The method is kept on globalThis because each Eval is a separate script and the later ones
  // must reach the same function. The closing '' gives Eval a text to return.
  Eval<std::string>("globalThis.sum = new Library('" + kSample + "').getMethod('sum_ints', '', 'int', 'int[]', 'int'); ''");
  EXPECT_EQ(Eval<std::string>("String(sum([1, 2], 2))"), "3");
  // The script still holds the method at this point, so the next call goes through a function
  // whose library is gone.
  TLibraryJS::UnloadAll();
  EXPECT_EQ(Eval<std::string>("(() => { try { return String(sum([1, 2], 2)); } catch (e) { return e.message; } })()"),
            "The library of this method has been unloaded");
  Eval<std::string>("delete globalThis.sum; ''");
}

// Destroying the script context unloads the libraries it loaded.
TEST_F(LibraryClassTest, TheEndOfTheContextUnloadsItsLibraries) {
  // This reference keeps the library object alive beyond its context, so that Loaded() can still
  // be asked after the context is destroyed.
  RefPtr<TLibraryJS> library = Eval<RefPtr<TLibraryJS>>("new Library('" + kSample + "')");
  ASSERT_NE(library, nullptr);
  EXPECT_TRUE(library->Loaded());
  session().JSContextDestroy();
  EXPECT_FALSE(library->Loaded());
}

}  // namespace
