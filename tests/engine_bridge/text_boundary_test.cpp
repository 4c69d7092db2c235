// Malformed UTF-8 crossing into the engine: the library's own decoding (the message of a
// host exception) and the engine's (a UTF-8 result of a host function) give the same text
// as every other boundary of the program.
#include <dlfcn.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "engine_fixture.h"
#include "support/malformed_text_cases.h"

namespace velmoran::test {
namespace {

int32_t CaseIndex(V8FunctionCallbackInfo info) {
  int32_t value = -1;
  TArg arg{kV8Int32, &value, 0, nullptr};
  v8_error_clear(v8_function_argument_get(EngineProcess::isolate, nullptr, info, 0, &arg));
  if (value < 0 || static_cast<size_t>(value) >= std::size(kMalformedUtf8)) throw std::runtime_error("no such case");
  return value;
}

// Throws a C++ exception whose message is the case's UTF-8 text.
void RaiseBytes(V8FunctionCallbackInfo info, void*, void*) {
  throw std::runtime_error(std::string(kMalformedUtf8[CaseIndex(info)].utf8));
}

// Returns the case's UTF-8 text as a UTF-8 result.
void ReturnBytes(V8FunctionCallbackInfo info, void*, void*) {
  const std::string text(kMalformedUtf8[CaseIndex(info)].utf8);
  const char* p = text.c_str();
  TArg arg{kV8Utf8String, &p, 0, nullptr};
  v8_function_result_set(EngineProcess::isolate, nullptr, info, &arg);
}

TFunctionData* Function(const char16_t* name, void* fn) {
  auto* r = new TFunctionData;  // kept for the life of the process, as the engine may call it
  std::memset(r, 0, sizeof *r);
  VELMORAN_V8_RECORD_SET(r, _name, name);
  VELMORAN_V8_RECORD_SET(r, _func, fn);
  VELMORAN_V8_RECORD_SET(r, _args_count, int32_t{1});
  return r;
}

class TextBoundaryTest : public ContextTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(EngineProcess::initialised);
    isolate_ = EngineProcess::isolate;
    static TFunctionData* raise = Function(u"raiseBytes", reinterpret_cast<void*>(&RaiseBytes));
    static TFunctionData* give = Function(u"returnBytes", reinterpret_cast<void*>(&ReturnBytes));
    global_ = v8_object_template_new(isolate_, 0);
    for (TFunctionData* record : {raise, give}) {
      V8FunctionTemplate f = v8_function_template_new(isolate_, record);
      functions_.push_back(f);
      v8_global_add_function(isolate_, global_, VELMORAN_V8_RECORD_GET(record, _name), f);
    }
    context_ = v8_context_new(isolate_, 1, global_, &ContextTest::OnContextError, this);
    ASSERT_NE(context_, nullptr);
  }
  void TearDown() override {
    ContextTest::TearDown();
    for (V8FunctionTemplate f : functions_) v8_class_template_free(f);
  }

  std::u16string Utf16Of(const std::u16string& source) {
    const char16_t* text = nullptr;
    TArg arg{kV8String, &text, 0, nullptr};
    if (!Eval(source, &arg) || !text) {
      v8_value_clear(&arg);
      return u"<failed>";
    }
    std::u16string out(text);
    v8_value_clear(&arg);
    return out;
  }

  std::vector<V8FunctionTemplate> functions_;
};

std::u16string Number(size_t n) {
  std::u16string out;
  for (char c : std::to_string(n)) out.push_back(static_cast<char16_t>(c));
  return out;
}

TEST_F(TextBoundaryTest, HostExceptionMessagesAndUtf8ResultsDecodeAsEverywhere) {
  for (size_t i = 0; i < std::size(kMalformedUtf8); ++i) {
    const auto& c = kMalformedUtf8[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf16Of(u"(() => { try { raiseBytes(" + Number(i) + u"); return 'no throw'; } catch (e) { return e.message; } })()"),
              c.utf16);
    EXPECT_EQ(Utf16Of(u"returnBytes(" + Number(i) + u")"), c.utf16);
  }
}

TEST(TextBoundaryExportsTest, TheCodecCompiledIntoTheLibraryIsNotExported) {
  for (const char* symbol : {"_ZN8velmoran12DecodeUtf8AtESt17basic_string_viewIcSt11char_traitsIcEERm",
                             "_ZN8velmoran11Utf8ToUtf16B5cxx11ESt17basic_string_viewIcSt11char_traitsIcEE"}) {
    EXPECT_EQ(dlsym(RTLD_DEFAULT, symbol), nullptr) << symbol;
  }
  EXPECT_NE(dlsym(RTLD_DEFAULT, "v8_error_clear"), nullptr);
}

}  // namespace
}  // namespace velmoran::test
