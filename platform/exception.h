// The base exception family of the run-time library that the model code raises:
// Exception carries a message; the named classes below mark the run-time errors the
// model relies on. Every class answers its own class name, which structured errors
// write into their data and use to rebuild errors by name.
#pragma once

#include <exception>
#include <string>

namespace velmoran {

class Exception : public std::exception {
public:
  explicit Exception(std::string message) : fMessage(std::move(message)) {}
  const std::string& Message() const noexcept { return fMessage; }
  void SetMessage(std::string message) { fMessage = std::move(message); }
  const char* what() const noexcept override { return fMessage.c_str(); }
  virtual const char* ClassName() const noexcept { return "Exception"; }

private:
  std::string fMessage;
};

// Declares an exception class that only adds its name to its base.
#define VELMORAN_EXCEPTION_CLASS(Name, Base)                                   \
  class Name : public Base {                                                   \
  public:                                                                      \
    using Base::Base;                                                          \
    const char* ClassName() const noexcept override { return #Name; }          \
  }

VELMORAN_EXCEPTION_CLASS(EInvalidPointer, Exception);   // "Invalid pointer operation"
VELMORAN_EXCEPTION_CLASS(EAssertionFailed, Exception);  // a broken internal invariant
VELMORAN_EXCEPTION_CLASS(EListError, Exception);        // list index out of bounds
VELMORAN_EXCEPTION_CLASS(EArgumentException, Exception);
VELMORAN_EXCEPTION_CLASS(EArgumentOutOfRangeException, EArgumentException);
VELMORAN_EXCEPTION_CLASS(EConvertError, Exception);     // text that is not a number/date
VELMORAN_EXCEPTION_CLASS(ENotSupportedException, Exception);
VELMORAN_EXCEPTION_CLASS(EInOutError, Exception);       // file and stream failures
VELMORAN_EXCEPTION_CLASS(EOSError, Exception);          // a failure the operating system reported
// The silent abort: callers treat it like any other exception, but it shows no message.
VELMORAN_EXCEPTION_CLASS(EAbort, Exception);

// Raises EAssertionFailed naming the condition's message, the source file and line,
// as "<message> (<file>, line <line>)". Never aborts the process.
[[noreturn]] void RaiseAssertion(const std::string& message, const char* file, int line);

}  // namespace velmoran

#define VELMORAN_ASSERT(cond, message)                                          \
  do {                                                                          \
    if (!(cond)) ::velmoran::RaiseAssertion((message), __FILE__, __LINE__);     \
  } while (0)
