// Settings in the user registry below a temporary HOME: the stored texts of every kind of
// value and what reads back, in a root and in a nested section; defaults, children,
// deletion, streams and dates; and two processes writing at once.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/base/var_utils.h"
#include "common/services/environment.h"
#include "common/services/session_settings.h"
#include "common/services/settings.h"
#include "platform/registry.h"
#include "support/temp_env.h"

using namespace velmoran;

namespace {

// Gives every test an empty store of its own. XDG_CONFIG_HOME is cleared because a value inherited
// from the caller would move the store away from the temporary HOME.
class SettingsTest : public ::testing::Test {
protected:
  SettingsTest() : fEnv({{"HOME", fHome.path()}, {"XDG_CONFIG_HOME", std::nullopt}}) {}

  // The stored text of the value in the section, read from the registry itself.
  std::string Stored(const std::string& section, const std::string& ident) {
    // Reading through TRegistry bypasses the decoding in TSettings, so the type prefix stays
    // visible.
    TRegistry registry;
    EXPECT_TRUE(registry.OpenKeyReadOnly("\\Software\\Velmoran\\" + section)) << section;
    EXPECT_TRUE(registry.ValueExists(ident)) << ident;
    return registry.ReadString(ident);
  }

  // Declared before fEnv, whose initializer needs the path. Destruction runs the other way, so the
  // environment is restored before the folder goes.
  velmoran::testing::TempDir fHome;
  velmoran::testing::ScopedEnv fEnv;
};

// "back" is separate from "value" because the stored form keeps the kind of a value but not its
// exact type: an int8_t returns as a 32-bit integer and a currency as a double.
struct TRoundTrip {
  const char* name;
  Variant value;
  std::string stored;
  Variant back;  // type and value read back
};

const TDateTime kAfternoon = EncodeDateTime(2024, 3, 5, 14, 7, 9, 250);

// Text is stored bare, other kinds behind "#B:", "#N:", "#F:" or "#D:", so the text "True" and the
// boolean stay distinct. An integer returns in 32 bits if it fits; 5000000000 exceeds 2147483647
// and returns in 64. In dates the part after the last dot is a count of milliseconds, not a
// fraction: ".5" means 5 ms and ".250" means 250 ms. Midnight drops the time.
const std::vector<TRoundTrip> kRoundTrips = {
    {"text", Variant("True"), "True", Variant("True")},
    {"empty text", Variant(""), "", Variant("")},
    {"true", Variant(true), "#B:True", Variant(true)},
    {"false", Variant(false), "#B:False", Variant(false)},
    {"integer", Variant(int32_t{42}), "#N:42", Variant(int32_t{42})},
    {"negative byte", Variant(int8_t{-7}), "#N:-7", Variant(int32_t{-7})},
    {"64-bit integer", Variant(5000000000LL), "#N:5000000000", Variant(5000000000LL)},
    {"double", Variant(1.5), "#F:1.5", Variant(1.5)},
    {"currency", Variant::FromCurrency(12.25), "#F:12.25", Variant(12.25)},
    {"date and time", Variant::FromDate(kAfternoon), "#D:5.3.2024 14:07:09.250", Variant::FromDate(kAfternoon)},
    {"five milliseconds", Variant::FromDate(EncodeDateTime(2024, 3, 5, 4, 0, 0, 5)), "#D:5.3.2024 4:00:00.5",
     Variant::FromDate(EncodeDateTime(2024, 3, 5, 4, 0, 0, 5))},
    {"midnight", Variant::FromDate(EncodeDate(2024, 12, 31)), "#D:31.12.2024",
     Variant::FromDate(EncodeDate(2024, 12, 31))},
};

TEST_F(SettingsTest, EveryKindOfValueRoundTrips) {
  TSettings root("velmoran.test");
  TSettings* nested = root.GetSettings("Outer")->GetSettings("Inner");
  EXPECT_EQ(nested->SectionName(), "velmoran.test\\Outer\\Inner");
  for (TSettings* settings : {&root, nested}) {
    for (const TRoundTrip& c : kRoundTrips) {
      SCOPED_TRACE(settings->SectionName() + ": " + c.name);
      settings->SetValue(c.name, c.value);
      EXPECT_EQ(Stored(settings->SectionName(), c.name), c.stored);
      // A new object reads what the store holds.
      TSettings reader("velmoran.test");
      TSettings* section = settings == &root ? &reader : reader.GetSettings("Outer")->GetSettings("Inner");
      const Variant back = section->GetValue(c.name);
      // The type is compared too, since the number 42 and the text "42" give the same string.
      EXPECT_EQ(back.Type(), c.back.Type());
      EXPECT_EQ(back.AsString(), c.back.AsString());
    }
  }
}

// The language sets the conversion locale's identifier, which no conversion reads: a number
// and a date written under one language read back the same under another, and so does a
// setting's default (kept as its text).
TEST_F(SettingsTest, ValuesReadTheSameUnderEveryLanguage) {
  // The language is set on the shared Environment, so the old one is saved and put back at the
  // end. The checks inside are EXPECTs, which do not leave the test before that.
  TOrvEnvironment& env = Environment();
  const std::string saved = env.ApplicationLanguage();
  const struct {
    const char* writer;
    uint32_t writerLocale;
    const char* reader;
    uint32_t readerLocale;
  } cases[] = {{"de-DE", 1031, "en-US", 1033}, {"en-US", 1033, "de-DE", 1031}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.writer) + " -> " + c.reader);
    env.SetApplicationLanguage(c.writer);
    EXPECT_EQ(TVarUtils::GetLocale(), c.writerLocale);
    {
      TSettings writer("velmoran.test");
      writer.SetValue("number", Variant(1234.5));
      writer.SetValue("date", Variant::FromDate(kAfternoon));
      // Stored as the plain text "2.5" without a prefix, so V2Float has to parse it later under
      // the other language, where a decimal comma might be usual.
      writer.SetValue("default", Variant(V2Str(Variant(2.5))));
    }
    env.SetApplicationLanguage(c.reader);
    EXPECT_EQ(TVarUtils::GetLocale(), c.readerLocale);
    TSettings reader("velmoran.test");
    const Variant number = reader.GetValue("number");
    EXPECT_EQ(number.Type(), varDouble);
    EXPECT_EQ(V2Float(number, 0), 1234.5);
    EXPECT_EQ(V2Date(reader.GetValue("date")), kAfternoon);
    EXPECT_EQ(V2Float(reader.GetValue("default"), 0), 2.5);
    // The section exists but the value does not, so the default comes back as text and must
    // survive the conversion to a number.
    EXPECT_EQ(V2Float(reader.ValueDefault("missing", Variant(2.5)), 0), 2.5);
    EXPECT_EQ(V2Str(Variant(1234.5)), "1234.5");
  }
  // A name without a locale identifier keeps the user's default.
  env.SetApplicationLanguage("zz-nowhere");
  EXPECT_EQ(TVarUtils::GetLocale(), TVarUtils::DefaultLocale);
  env.SetApplicationLanguage(saved);
  TVarUtils::Init();
}

// A refused value must throw and leave no entry behind, and the value written earlier must be
// untouched.
TEST_F(SettingsTest, ArraysAndObjectsAreRefused) {
  TSettings root("velmoran.test");
  root.SetValue("kept", Variant(int32_t{1}));
  const Variant values[] = {Variant::CreateArray(varVariant, 2), Variant::FromBytes(std::string("ab"))};
  for (const Variant& value : values) {
    EXPECT_THROW(root.SetValue("array", value), EConvertError);
    EXPECT_FALSE(root.ValueExists("array"));
  }
  EXPECT_EQ(root.GetValue("kept").AsInteger(), 1);
}

// ValueDefault depends on what exists: without a section the default returns unchanged, with a
// section but no value it returns as text, and an unreadable prefixed value gives the default
// converted to the prefix's type.
TEST_F(SettingsTest, DefaultsNullAndDeletion) {
  TSettings root("velmoran.test");
  // No section: the default as it is.
  const Variant missing = root.ValueDefault("n", Variant(int32_t{7}));
  EXPECT_EQ(missing.Type(), varInteger);
  // This write creates the section, which changes the type of the defaults returned from here on.
  root.SetValue("n", Variant(int32_t{1}));
  // A section without the value: the default's text.
  const Variant text = root.ValueDefault("other", Variant(int32_t{7}));
  EXPECT_EQ(text.Type(), varUString);
  EXPECT_EQ(text.AsString(), "7");
  // A prefixed text that does not read: the default in the prefix's type.
  root.SetValue("bad", Variant("#N:x"));
  EXPECT_EQ(root.ValueDefault("bad", Variant(int32_t{7})).AsInteger(), 7);
  // February has no 31st day, so the date cannot be read. The Null default converted to a date is
  // NoDate.
  root.SetValue("badDate", Variant("#D:31.2.2024"));
  EXPECT_EQ(root.ValueDefault("badDate", Variant::Null()).AsDate(), NoDate);

  // Writing Null deletes the value instead of storing an empty one.
  root.SetValue("n", Variant::Null());
  EXPECT_FALSE(root.ValueExists("n"));
  root.SetValue("X", Variant("value"));
  // A value and a child section may share a name. Identifiers lists values only, so "X" appears
  // once and "inside" not at all.
  root.GetSettings("X")->SetValue("inside", Variant("child"));
  root.SetValue("b", Variant(true));
  // The order ignores letter case; by plain character codes "X" would come first.
  EXPECT_EQ(root.Identifiers(), (std::vector<std::string>{"b", "bad", "badDate", "X"}));
  // Deleting by name removes both the value and the child section called "X".
  root.DeleteValue("X");
  EXPECT_FALSE(root.ValueExists("X"));
  EXPECT_FALSE(root.GetSettings("X")->Exists());
  // Repeated calls return the same object, but names differing only in letter case get separate
  // ones.
  EXPECT_EQ(root.GetSettings("A"), root.GetSettings("A"));
  EXPECT_NE(root.GetSettings("A"), root.GetSettings("a"));
  root.Clear();
  EXPECT_FALSE(root.Exists());
  EXPECT_TRUE(root.Identifiers().empty());
}

// A child keeps its values in its root's store, here one in a folder of its own.
TEST_F(SettingsTest, ChildrenUseTheStoreOfTheirRoot) {
  velmoran::testing::TempDir folder;
  TSettings root("velmoran.test", nullptr, folder.path());
  TSettings* child = root.GetSettings("A")->GetSettings("B");
  EXPECT_EQ(&child->IniFile(), &root.IniFile());
  EXPECT_EQ(&root.GetSettings("A")->IniFile(), &root.IniFile());
  child->SetValue("v", Variant("x"));
  TRegistry rootStore(folder.path());
  ASSERT_TRUE(rootStore.OpenKeyReadOnly("\\Software\\Velmoran\\velmoran.test\\A\\B"));
  EXPECT_EQ(rootStore.ReadString("v"), "x");
  EXPECT_FALSE(TRegistry().KeyExists("\\Software\\Velmoran\\velmoran.test")) << "not the user registry";
}

TEST_F(SettingsTest, StreamsAndDatesAreBinary) {
  TSettings root("velmoran.test");
  // The length 5 is given explicitly because the data starts with a zero byte, at which a plain C
  // string would end.
  TMemoryStream five(std::string("\x00\x01\x02\x03\x04", 5));
  root.SetStreamValue("blob", five);
  EXPECT_EQ(root.GetStreamValue("blob").ToString(), std::string("\x00\x01\x02\x03\x04", 5));
  TMemoryStream two(std::string("zz"));
  root.SetStreamValue("blob", two);
  TMemoryStream& read = root.GetStreamValue("blob");
  EXPECT_EQ(read.ToString(), "zz") << "nothing of the longer value before stays";
  // The returned stream stands at its start, so a caller can read it without seeking.
  EXPECT_EQ(read.Position(), 0);

  EXPECT_EQ(root.GetDateValue("when", 12.5), 12.5);
  root.SetDateValue("when", kAfternoon);
  EXPECT_EQ(root.GetDateValue("when", 0), kAfternoon);
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKeyReadOnly("\\Software\\Velmoran\\velmoran.test"));
  // SetDateValue stores the date as binary data, unlike SetValue, which writes a "#D:" text.
  EXPECT_EQ(registry.GetDataType("when"), TRegDataType::rdBinary);
  EXPECT_EQ(registry.GetDataType("blob"), TRegDataType::rdBinary);
}

// Both processes add values to the same section at once. If one wrote back a state it had read
// before the other's change, some of the 2 * 40 = 80 names would be missing.
TEST_F(SettingsTest, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int kValues = 40;
  std::vector<pid_t> children;
  for (const char* who : {"first", "second"}) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int code = 0;
      // An exception must not leave the child's branch, or the child would go on running the test
      // framework as a second copy of the parent. It is turned into an exit code that the parent
      // checks.
      try {
        TSettings settings("velmoran.test");
        for (int i = 0; i < kValues; ++i) settings.SetValue(std::string(who) + std::to_string(i), Variant(int32_t{i}));
      } catch (...) {
        code = 1;
      }
      // _exit skips the exit handlers and stdio buffers inherited from the parent, which would
      // otherwise run or be printed twice. The settings object is already destroyed by then.
      _exit(code);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  TSettings settings("velmoran.test");
  EXPECT_EQ(settings.Identifiers().size(), 2u * kValues);
  EXPECT_EQ(settings.GetValue("second39").AsInteger(), 39);
}

// Session settings live in memory and keep the Variant as given, so "#N:2" stays text. Names keep
// the order of their first write: setting "b" again changes its value and type but not its place.
// Deleting an unknown name does nothing.
TEST(SessionSettings, KeepValuesAsGivenInTheirOrder) {
  TSessionSettings settings;
  settings.SetValue("b", Variant(int32_t{1}));
  settings.SetValue("a", Variant("#N:2"));
  settings.SetValue("b", Variant(true));
  EXPECT_EQ(settings.Identifiers(), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(settings.GetValue("a").AsString(), "#N:2") << "no prefixes in memory";
  EXPECT_TRUE(settings.GetValue("b").AsBoolean());
  EXPECT_TRUE(settings.GetValue("B").IsEmpty()) << "letter case counts";
  EXPECT_EQ(settings.ValueDefault("c", Variant(int32_t{3})).AsInteger(), 3);
  settings.DeleteValue("b");
  settings.DeleteValue("missing");
  EXPECT_FALSE(settings.ValueExists("b"));
  settings.Clear();
  EXPECT_TRUE(settings.Identifiers().empty());
}

}  // namespace
