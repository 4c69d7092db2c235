/*
 * Carries errors as lines of the form key=value, so that an error can be turned into text, read
 * back and thrown again as its own class. An error built from parts gets its lines from
 * BuildLines; a received text is split by FromText, and RaiseException looks up its ExceptionClass
 * line in a registry of throwers. Further classes must be registered before such a text arrives,
 * or a plain Exception is thrown.
 */
#include "common/base/base_error.h"

#include <utility>

#include "common/base/format.h"
#include "platform/known_folders.h"
#include "platform/ascii_text.h"

namespace velmoran {

namespace {

bool SameText(std::string_view a, std::string_view b) { return AsciiSameText(a, b); }

struct Registered {
  const char* name;
  void (*thrower)(const TErrorLines&);
};

// A static inside the function exists from its first use, so other units can register during their
// own static initialisation in any order.
std::vector<Registered>& ClassRegistry() {
  // Created with the three classes of this unit, in this order.
  static std::vector<Registered> registry = {
      {EBaseError::StaticClassName, [](const TErrorLines& d) { throw EBaseError(d); }},
      {EClientError::StaticClassName, [](const TErrorLines& d) { throw EClientError(d); }},
      {EServerError::StaticClassName, [](const TErrorLines& d) { throw EServerError(d); }},
  };
  return registry;
}

const char* const kSeverityNames[] = {"esInfo", "esWarning", "esError", "esCritical"};

TErrorLines BuildLines(const char* exceptionClass, const std::string& aClass, const std::string& aMethod,
                      int32_t aErrorCode, TErrorSeverity aSeverity, const std::string& aDescription) {
  TErrorLines d;
  d.Lines = {std::string("ExceptionClass=") + exceptionClass,
             "Module=" + ProgramFilePath(),
             "Class=" + aClass,
             "Method=" + aMethod,
             "ErrorCode=" + std::to_string(aErrorCode),
             std::string("Severity=") + ErrorSeverityName(aSeverity),
             "Description=" + aDescription};
  return d;
}

}  // namespace

const char* ErrorSeverityName(int severity) noexcept {
  return severity >= 0 && severity <= 3 ? kSeverityNames[severity] : "";
}

int ErrorSeverityFromName(const std::string& name) noexcept {
  for (int i = 0; i <= 3; ++i)
    if (SameText(name, kSeverityNames[i])) return i;
  return -1;
}

std::string TErrorLines::Text() const {
  std::string r;
  for (const auto& l : Lines) {
    r += l;
    r += LineBreak;
  }
  return r;
}

std::string TErrorLines::Value(const std::string& key) const {
  for (const auto& l : Lines) {
    // Only the first "=" splits, so "Description=a=b" gives "a=b". A missing key and an empty
    // value both give an empty text.
    size_t eq = l.find('=');
    if (eq != std::string::npos && SameText(l.substr(0, eq), key)) return l.substr(eq + 1);
  }
  return {};
}

TErrorLines TErrorLines::FromText(const std::string& text, const std::string& separator) {
  TErrorLines d;
  d.LineBreak = separator;
  size_t pos = 0;
  // With the separator "###\r\n" (5 characters), "A=1###\r\nB=2" gives "A=1", then pos is 3 + 5 =
  // 8 and the rest is "B=2". A separator at the very end adds no empty line, which suits Text, as
  // that ends every line with one.
  while (pos < text.size()) {
    size_t end = text.find(separator, pos);
    if (end == std::string::npos) {
      d.Lines.push_back(text.substr(pos));
      break;
    }
    d.Lines.push_back(text.substr(pos, end - pos));
    pos = end + separator.size();
  }
  return d;
}

EBaseError::EBaseError(std::string message) : Exception(std::move(message)) {}

EBaseError::EBaseError(const std::string& aClass, const std::string& aMethod, int32_t aErrorCode,
                       TErrorSeverity aSeverity, const std::string& aDescription)
    : Exception(aDescription),
      fData(BuildLines(StaticClassName, aClass, aMethod, aErrorCode, aSeverity, aDescription)),
      fBuiltFromParts(true) {}

EBaseError::EBaseError(const std::string& aClass, const std::string& aMethod, int32_t aErrorCode,
                       TErrorSeverity aSeverity, const std::string& aDescription,
                       const std::vector<Variant>& args)
    : EBaseError(aClass, aMethod, aErrorCode, aSeverity, Format(aDescription, args)) {}

EBaseError::EBaseError(const TErrorLines& aData) : Exception(aData.Value("Description")), fData(aData) {}

EBaseError EBaseError::CreateFmt(const std::string& format, const std::vector<Variant>& args) {
  return EBaseError(Format(format, args));
}

void EBaseError::SetExceptionClass(const char* name) {
  // Only data built from parts is renamed; lines taken over from received data keep the class they
  // came with.
  if (fBuiltFromParts && fData && !fData->Lines.empty())
    fData->Lines[0] = std::string("ExceptionClass=") + name;
}

std::string EBaseError::GetDataByIndex(int index) const {
  if (!fData || index < 0 || static_cast<size_t>(index) >= fData->Lines.size())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  const std::string& line = fData->Lines[static_cast<size_t>(index)];
  size_t eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

void EBaseError::RegisterThrower(const char* name, Thrower thrower) {
  // Only the pointer is kept, so the name must outlive the registry, as a string literal does.
  ClassRegistry().push_back({name, thrower});
}

// If a thrower returns, the search goes on and ends at the plain Exception with the whole text as
// its message. Of two entries with the same name the earlier is tried first.
void EBaseError::RaiseException(const TErrorLines& errorData) {
  std::string cls = errorData.Value("ExceptionClass");
  if (!cls.empty())
    for (const auto& r : ClassRegistry())
      if (SameText(cls, r.name)) r.thrower(errorData);
  throw Exception(errorData.Text());
}

void EBaseError::RaiseException(const std::string& errorData) {
  TErrorLines d = TErrorLines::FromText(errorData, "###\r\n");
  // Replaces the separator FromText stored, so that Text of the thrown error has ordinary line
  // ends without "###".
  d.LineBreak = "\r\n";
  RaiseException(d);
}

}  // namespace velmoran
