// Structured errors: an exception that carries, besides its message, the named lines
// "ExceptionClass", "Module", "Class", "Method", "ErrorCode", "Severity" and "Description".
// The same lines as text (each followed by "###\r\n") are how the server reports an error;
// RaiseException rebuilds the exception of the registered class of that name from them.
//
// Every class of the family is declared with VELMORAN_ERROR_CLASS so that the
// "ExceptionClass" line names the class actually built (a C++ constructor cannot ask the
// object being built for its final class name).
//
// Threads: the class registry is written during start-up (RegisterException) and read
// afterwards; it is not locked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/base/format.h"
#include "common/base/variant.h"
#include "platform/exception.h"

namespace velmoran {

enum TErrorSeverity : uint8_t { esInfo = 0, esWarning = 1, esError = 2, esCritical = 3 };

// "esInfo" .. "esCritical"; -1 / empty for values outside the enumeration.
const char* ErrorSeverityName(int severity) noexcept;
int ErrorSeverityFromName(const std::string& name) noexcept;

// The lines of a structured error: "key=value" texts and the separator that follows each
// line in the text form.
struct TErrorLines {
  std::vector<std::string> Lines;
  std::string LineBreak = "###\r\n";

  // Every line followed by LineBreak.
  std::string Text() const;
  // The value part (after the first "=") of the first line whose key equals `key`
  // without regard to ASCII case; empty when there is none.
  std::string Value(const std::string& key) const;
  // Splits `text` at each `separator`; a separator at the very end gives no empty last line.
  static TErrorLines FromText(const std::string& text, const std::string& separator);
};

class EBaseError : public Exception {
public:
  static constexpr const char* StaticClassName = "EBaseError";

  // A plain error: a message and no lines; its line properties are not to be read.
  explicit EBaseError(std::string message);
  // The seven lines of a structured error; the message is the description.
  EBaseError(const std::string& aClass, const std::string& aMethod, int32_t aErrorCode,
             TErrorSeverity aSeverity, const std::string& aDescription);
  // The same with the description as a format string filled with `args` first (Format;
  // EConvertError when the arguments do not fit).
  EBaseError(const std::string& aClass, const std::string& aMethod, int32_t aErrorCode,
             TErrorSeverity aSeverity, const std::string& aDescription, const std::vector<Variant>& args);
  // Rebuilt from lines: the message is the "Description" value; the lines are copied.
  explicit EBaseError(const TErrorLines& aData);

  static EBaseError CreateFmt(const std::string& format, const std::vector<Variant>& args);

  const char* ClassName() const noexcept override { return StaticClassName; }

  std::string Module() const { return GetDataByIndex(1); }
  std::string Class_() const { return GetDataByIndex(2); }
  std::string Method() const { return GetDataByIndex(3); }
  std::string ErrorCode() const { return GetDataByIndex(4); }
  // The severity read back from line 5 by its name; -1 when the name is none of the values.
  int Severity() const { return ErrorSeverityFromName(GetDataByIndex(5)); }
  std::string Description() const { return GetDataByIndex(6); }
  // The lines; absent for plain errors.
  const std::optional<TErrorLines>& Data() const noexcept { return fData; }

  // The value part of the line at `index`; empty for a line without "="; EListError when
  // the index is beyond the last line (or the error has no lines).
  std::string GetDataByIndex(int index) const;

  // Appends an error class to the registry that RaiseException searches.
  template <class E>
  static void RegisterException() {
    RegisterThrower(E::StaticClassName, [](const TErrorLines& data) { throw E(data); });
  }
  // Raises the first registered class whose name equals the "ExceptionClass" value
  // (without regard to case), built from the lines; otherwise the base Exception whose
  // message is the text of the lines.
  [[noreturn]] static void RaiseException(const TErrorLines& errorData);
  // Splits the text at "###\r\n", uses CR LF as the separator of the lines and raises as above.
  [[noreturn]] static void RaiseException(const std::string& errorData);

protected:
  // Called by the constructors of derived classes: names the class actually built.
  void SetExceptionClass(const char* name);

private:
  using Thrower = void (*)(const TErrorLines&);
  static void RegisterThrower(const char* name, Thrower thrower);

  std::optional<TErrorLines> fData;
  bool fBuiltFromParts = false;
};

// Declares a structured error class that adds only its name to its base.
#define VELMORAN_ERROR_CLASS(Name, Base)                                                        \
  class Name : public Base {                                                                    \
  public:                                                                                       \
    static constexpr const char* StaticClassName = #Name;                                       \
    explicit Name(std::string message) : Base(std::move(message)) {}                            \
    Name(const std::string& aClass, const std::string& aMethod, int32_t aErrorCode,             \
         ::velmoran::TErrorSeverity aSeverity, const std::string& aDescription)                 \
        : Base(aClass, aMethod, aErrorCode, aSeverity, aDescription) {                          \
      SetExceptionClass(#Name);                                                                 \
    }                                                                                           \
    Name(const std::string& aClass, const std::string& aMethod, int32_t aErrorCode,             \
         ::velmoran::TErrorSeverity aSeverity, const std::string& aDescription,                 \
         const std::vector<::velmoran::Variant>& args)                                          \
        : Base(aClass, aMethod, aErrorCode, aSeverity, aDescription, args) {                    \
      SetExceptionClass(#Name);                                                                 \
    }                                                                                           \
    explicit Name(const ::velmoran::TErrorLines& aData) : Base(aData) {}                         \
    static Name CreateFmt(const std::string& format, const std::vector<::velmoran::Variant>& a) { \
      return Name(::velmoran::Format(format, a));                                               \
    }                                                                                           \
    const char* ClassName() const noexcept override { return #Name; }                           \
  }


VELMORAN_ERROR_CLASS(EClientError, EBaseError);
VELMORAN_ERROR_CLASS(EServerError, EBaseError);
// A record exclusively locked by someone else; not registered for rebuilding.
VELMORAN_ERROR_CLASS(EExclusivelyLockError, EClientError);

}  // namespace velmoran
