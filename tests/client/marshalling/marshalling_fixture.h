// Helpers of the value record tests: a value sent into a script comes back described as text
// by the script function describe(); a script's value is read back through a record
// prepared for a given code.
#pragma once

#include <string>

#include "client/marshalling/script_eval.h"
#include "client/marshalling/value_record.h"
#include "support/binding_fixture.h"

namespace velmoran::test {

class MarshallingTest : public BindingTest {
public:
  void SetUp() override;

  // The description of what a record that was Set carries into a script.
  template <class T>
  std::string Out(int32_t code, const T& value) {
    TArg<T> arg;
    void* value_template = nullptr;
    arg.Set(context_.get(), code, value_template, value);
    return Pass(arg.Engine());
  }
  // Evaluates the source into a record prepared for the code and converts it.
  template <class T>
  T In(int32_t code, const std::string& source, bool owned = true) {
    velmoran::TCallContext call;
    call.InitCapturing(context_->Isolate(), context_->Handle());
    TArg<T> arg;
    arg.Init(context_.get(), code, owned);
    const std::u16string text = Utf8ToUtf16(source);
    call.Check(v8bridge::v8_eval_script(call.Raw(), u"in.js", text.c_str(), arg.Engine()));
    arg.Get(context_.get());
    return arg._v;
  }

  // Calls describe() with the record as its argument.
  std::string Pass(v8bridge::TArg* arg);

  RefPtr<Tv8Function> describe_;
};

}  // namespace velmoran::test
