/*
 * Checks how structured errors are written as text and raised again from it. An error built with
 * class, method, code and severity carries "Name=value" lines; its data text is what
 * RaiseException reads to pick a registered class and raise it with the same content. Text whose
 * class is not registered ends as a plain Exception. Registration lasts for the whole process, so
 * the test that registers a class uses one of its own.
 */
#include "common/base/base_error.h"

#include <gtest/gtest.h>

#include "platform/known_folders.h"

using namespace velmoran;

namespace {

// Seven lines in fixed order, each closed by "###" and CRLF. The order matters because accessors
// such as Module and Class_ read by position. The module is the path of the running program, not
// an argument of the constructor.
std::string ExpectedText(const std::string& cls, const std::string& code, const std::string& sev,
                         const std::string& desc) {
  return "ExceptionClass=" + cls + "###\r\nModule=" + ProgramFilePath() +
         "###\r\nClass=TRecord###\r\nMethod=Save###\r\nErrorCode=" + code + "###\r\nSeverity=" + sev +
         "###\r\nDescription=" + desc + "###\r\n";
}

VELMORAN_ERROR_CLASS(ETestTransferError, EBaseError);

}  // namespace

TEST(BaseError, DataTextOfEachClass) {
  struct Case {
    std::function<EBaseError()> make;
    std::string cls, code, sev;
  } cases[] = {
      {[] { return EClientError("TRecord", "Save", 0, esError, "Bad a=b"); }, "EClientError", "0", "esError"},
      {[] { return EServerError("TRecord", "Save", -7, esCritical, "Bad a=b"); }, "EServerError", "-7", "esCritical"},
      {[] { return EBaseError("TRecord", "Save", 2147483647, esInfo, "Bad a=b"); }, "EBaseError", "2147483647", "esInfo"},
      {[] { return EExclusivelyLockError("TRecord", "Save", 1, esWarning, "Bad a=b"); }, "EExclusivelyLockError", "1", "esWarning"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cls);
    // The factory returns by value as EBaseError, so the derived part is cut off. The class line
    // still names the derived class because the text was composed while that object was
    // constructed.
    EBaseError e = c.make();
    EXPECT_EQ(e.Message(), "Bad a=b");
    ASSERT_TRUE(e.Data().has_value());
    EXPECT_EQ(e.Data()->Text(), ExpectedText(c.cls, c.code, c.sev, "Bad a=b"));
    EXPECT_EQ(e.Module(), ProgramFilePath());
    EXPECT_EQ(e.Class_(), "TRecord");
    EXPECT_EQ(e.Method(), "Save");
    EXPECT_EQ(e.ErrorCode(), c.code);
    EXPECT_EQ(e.Description(), "Bad a=b");  // the value is everything after the first "="
  }
}

TEST(BaseError, FormatConstructor) {
  EClientError e("C", "M", 3, esError, "%s has %d items", {Variant("list"), Variant(int32_t(4))});
  EXPECT_EQ(e.Message(), "list has 4 items");
  EXPECT_EQ(e.Description(), "list has 4 items");
  EXPECT_EQ(e.Data()->Lines[0], "ExceptionClass=EClientError");
  // Text given to %d fails during formatting, so EConvertError comes out of the constructor and no
  // EClientError exists.
  EXPECT_THROW(EClientError("C", "M", 3, esError, "%d", {Variant("x")}), EConvertError);
  EXPECT_EQ(EClientError::CreateFmt("n=%d", {Variant(int32_t(5))}).Message(), "n=5");
}

TEST(BaseError, PlainErrorHasNoLines) {
  EClientError e("just a message");
  EXPECT_EQ(e.Message(), "just a message");
  EXPECT_FALSE(e.Data().has_value());
  // With no data lines there is no position to read, and the accessor raises instead of answering
  // an empty string.
  EXPECT_THROW(e.Class_(), EListError);
}

TEST(BaseError, RebuildsRegisteredClasses) {
  const std::string text = EClientError("TRecord", "Save", 12, esWarning, "It failed").Data()->Text();
  // Each variant replaces the 12 characters of EClientError in the class line. The lower-case name
  // must still find the class, and the raised error reports its registered spelling.
  struct Case {
    std::string text;
    std::string expectedClass;
  } cases[] = {
      {text, "EClientError"},
      {[&] { std::string t = text; t.replace(t.find("EClientError"), 12, "eclienterror"); return t; }(), "EClientError"},
      {[&] { std::string t = text; t.replace(t.find("EClientError"), 12, "EServerError"); return t; }(), "EServerError"},
      {[&] { std::string t = text; t.replace(t.find("EClientError"), 12, "EBaseError"); return t; }(), "EBaseError"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expectedClass);
    try {
      EBaseError::RaiseException(c.text);
      FAIL() << "nothing raised";
    } catch (const EBaseError& e) {
      EXPECT_STREQ(e.ClassName(), c.expectedClass.c_str());
      EXPECT_EQ(e.Message(), "It failed");
      EXPECT_EQ(e.Class_(), "TRecord");
      EXPECT_EQ(e.Method(), "Save");
      EXPECT_EQ(e.ErrorCode(), "12");
      EXPECT_EQ(e.Severity(), esWarning);
      EXPECT_EQ(e.Data()->LineBreak, "\r\n");
      // Module, method and the other parts make seven lines; the separator after the last one adds
      // no empty eighth.
      EXPECT_EQ(e.Data()->Lines.size(), 7u);
    }
  }
}

// EExclusivelyLockError can be constructed but is not rebuilt from text, so it falls back like an
// unknown name. The message is then the whole text without "###", each line closed by CRLF even
// where the input ended without one, as in the ENope case.
TEST(BaseError, UnknownClassesFallBackToTheBaseException) {
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"ExceptionClass=EExclusivelyLockError###\r\nDescription=x###\r\n",
       "ExceptionClass=EExclusivelyLockError\r\nDescription=x\r\n"},
      {"ExceptionClass=ENope###\r\nDescription=x", "ExceptionClass=ENope\r\nDescription=x\r\n"},
      {"Description=no class###\r\n", "Description=no class\r\n"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      EBaseError::RaiseException(c.text);
      FAIL() << "nothing raised";
    } catch (const EBaseError&) {
      FAIL() << "a structured error was raised";
    } catch (const Exception& e) {
      // The handler also takes classes derived from Exception, so the name is compared to pin the
      // exact one.
      EXPECT_STREQ(e.ClassName(), "Exception");
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

TEST(BaseError, LinesOutOfOrderAndUnknownSeverity) {
  try {
    // The class and the message are found by name wherever their lines stand, while the accessors
    // below go by position.
    EBaseError::RaiseException("Description=d###\r\nExceptionClass=EServerError###\r\nSeverity=esHuge###\r\n");
    FAIL();
  } catch (const EServerError& e) {
    EXPECT_EQ(e.Message(), "d");
    EXPECT_EQ(e.Module(), "EServerError");  // line 1 holds the class line here
    EXPECT_EQ(e.Class_(), "esHuge");  // positional: whatever stands at line 2
    EXPECT_THROW(e.Method(), EListError);
  }
  EXPECT_EQ(ErrorSeverityFromName("esHuge"), -1);
  // The value is what follows "="; a line without one, as in the next check, gives an empty value.
  EXPECT_EQ(EBaseError(TErrorLines{{"Severity=esHuge"}}).GetDataByIndex(0), "esHuge");
  EXPECT_EQ(EBaseError(TErrorLines{{"Severity"}}).GetDataByIndex(0), "");
}

TEST(BaseError, RegisterException) {
  const std::string text = "ExceptionClass=ETestTransferError###\r\nDescription=lost###\r\n";
  EXPECT_THROW(EBaseError::RaiseException(text), Exception);
  // From here on the class line of the same text resolves to ETestTransferError.
  EBaseError::RegisterException<ETestTransferError>();
  EXPECT_THROW(EBaseError::RaiseException(text), ETestTransferError);
}
