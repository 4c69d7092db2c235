// The callback side of the value record: the receiver of a native function callback and of a
// property callback (FunctionThis, PropertyThis), and a script value that cannot be read as
// the native type, which Value reports into the script where PropertyValue raises
// (CheckReportException). The argument, result and promise steps are tested through the
// member templates that use them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "client/marshalling/class_property_template.h"
#include "client/marshalling/global_function_template.h"
#include "client/marshalling/property_templates.h"
#include "member_fixture.h"

using namespace velmoran;
using namespace velmoran::test;

namespace {

class TProbeHost : public Tv8Object {};

// The host a script made last (cleared after every test).
RefPtr<TProbeHost> g_lastHost;
// What the probes' callbacks do with their callback information, set by each case, and what
// they saw.
std::function<std::string(Tv8Context*, v8bridge::V8FunctionCallbackInfo)> g_onCall;
std::function<std::string(Tv8Context*, v8bridge::V8PropertyCallbackInfo)> g_onRead;
std::function<std::string(Tv8Context*, v8bridge::V8PropertyCallbackInfo, v8bridge::V8Value)> g_onWrite;
std::string g_seen;

// The outcome of a receiver read: its description, or the class and message it raised.
std::string Outcome(const std::function<std::string()>& read) {
  try {
    return read();
  } catch (const Exception& e) {
    return std::string("raised ") + e.ClassName() + ": " + e.what();
  }
}

// The global function "probe" (any arguments): its callback hands its information to g_onCall.
class TProbeFunction : public TFunctionTemplate {
public:
  explicit TProbeFunction(Tv8Engine* engine) : TFunctionTemplate(engine, "probe", "") {
    VELMORAN_V8_RECORD_SET(&_func_data, _func, reinterpret_cast<void*>(&Callback));
    member_call::FillRecordTypes<void, TRest<Variant>>(_func_data, engine);
    Register(true);
  }
  static void Callback(v8bridge::V8FunctionCallbackInfo info, void* contextData, void*) {
    auto* context = static_cast<Tv8Context*>(contextData);
    g_seen = Outcome([&] { return g_onCall(context, info); });
  }
};

// The instance property "receiver" of ProbeHost: its getter hands its information to g_onRead,
// its setter to g_onWrite.
class TProbeProperty : public TClassPropertyTemplate {
public:
  explicit TProbeProperty(TClassTemplate* owner) : TClassPropertyTemplate(owner, "receiver", "") {
    property_call::InitAccessorRecord<int32_t>(fRecord, _name16, reinterpret_cast<void*>(&Getter),
                                               reinterpret_cast<void*>(&Setter), owner->Engine(), this);
    v8bridge::v8_class_template_property(owner->Isolate(), owner->V8Template(), &fRecord, false);
  }
  static void Getter(v8bridge::ExternalObject, v8bridge::V8PropertyCallbackInfo info, void* contextData, void*) {
    auto* context = static_cast<Tv8Context*>(contextData);
    g_seen = Outcome([&] { return g_onRead(context, info); });
  }
  static void Setter(v8bridge::ExternalObject, v8bridge::V8PropertyCallbackInfo info, v8bridge::V8Value value,
                     void* contextData, void*) {
    auto* context = static_cast<Tv8Context*>(contextData);
    g_seen = Outcome([&] { return g_onWrite(context, info, value); });
  }

private:
  v8bridge::TClassTemplatePropertyData fRecord{};
};

[[maybe_unused]] const bool kProbes = BindingProcess::AddRegistration([](Tv8Engine* engine) {
  engine->AddFunction(std::make_unique<TProbeFunction>(engine));
  auto& host = engine->AddClass<TProbeHost>("ProbeHost").New(
      [](Tv8Context*, const std::string&, void*) {
        g_lastHost = New<TProbeHost>();
        return g_lastHost.get();
      },
      "constructor()");
  host.AppendProperty(std::make_unique<TProbeProperty>(&host));
});

// The receiver of the callback as T, through the read that fits the callback's information.
template <class T, class Info>
T ReceiverAs(Tv8Context* context, Info info) {
  if constexpr (std::is_same_v<Info, v8bridge::V8FunctionCallbackInfo>)
    return TArg<T>::FunctionThis(context, info);
  else
    return TArg<T>::PropertyThis(context, info);
}
// Describes a receiver read as a script object handle by its member "tag".
template <class Info>
std::string TagOf(Tv8Context* context, Info info) {
  const RefPtr<Tv8JsObject> receiver = ReceiverAs<RefPtr<Tv8JsObject>>(context, info);
  return receiver ? "tag " + receiver->Get<std::string>("tag") : std::string("nil");
}
// Describes a receiver read as the native object behind it.
template <class Info>
std::string HostOf(Tv8Context* context, Info info) {
  const RefPtr<TProbeHost> receiver = ReceiverAs<RefPtr<TProbeHost>>(context, info);
  if (!receiver) return "nil";
  return receiver == g_lastHost ? "the host" : "another host";
}
// Reads the receiver as a number.
template <class Info>
std::string NumberOf(Tv8Context* context, Info info) {
  return std::to_string(ReceiverAs<int32_t>(context, info));
}

}  // namespace

class ReceiverTest : public MemberTest {
protected:
  void TearDown() override {
    g_lastHost = nullptr;
    g_onCall = nullptr;
    g_onRead = nullptr;
    g_onWrite = nullptr;
    MemberTest::TearDown();
  }
};

TEST_F(ReceiverTest, NativeCallbacksReadTheirReceiver) {
  using TRead = std::string (*)(Tv8Context*, v8bridge::V8FunctionCallbackInfo);
  using TPropertyRead = std::string (*)(Tv8Context*, v8bridge::V8PropertyCallbackInfo);
  const std::string wrongKind = "raised Exception: Expected js type is Int32. Actual type is Object";
  struct TCase {
    const char* name;
    TRead onCall;          // for a script that calls probe
    TPropertyRead onRead;  // for a script that reads ProbeHost's receiver
    const char* script;
    std::string expected;
  } cases[] = {
      {"function, script object", &TagOf, nullptr, "probe.call({ tag: 'mine' })", "tag mine"},
      {"function, native object", &HostOf, nullptr, "probe.call(new ProbeHost())", "the host"},
      {"function, script object as native", &HostOf, nullptr, "probe.call({})", "nil"},
      {"function, wrong kind", &NumberOf, nullptr, "probe.call({})", wrongKind},
      {"property, native object", nullptr, &HostOf, "new ProbeHost().receiver", "the host"},
      {"property, wrong kind", nullptr, &NumberOf, "new ProbeHost().receiver", wrongKind},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    g_seen = "not called";
    g_onCall = c.onCall;
    g_onRead = c.onRead;
    EXPECT_EQ(EvalText(c.script).rfind("<error", 0), std::string::npos);
    EXPECT_EQ(g_seen, c.expected);
  }
  // A receiver read as a script object handle keeps what the script gave it.
  g_onRead = [](Tv8Context* context, v8bridge::V8PropertyCallbackInfo info) { return TagOf(context, info); };
  EvalText("const h = new ProbeHost(); const o = Object.create(h); o.tag = 'derived'; o.receiver");
  EXPECT_EQ(g_seen, "tag derived");
}

// Without a receiver the library clears the record: the empty value of the type comes back.
TEST_F(ReceiverTest, NoReceiverGivesTheEmptyValue) {
  Tv8Context* context = context_.get();
  EXPECT_FALSE(TArg<RefPtr<Tv8JsObject>>::FunctionThis(context, nullptr));
  EXPECT_FALSE(TArg<RefPtr<Tv8JsObject>>::PropertyThis(context, nullptr));
  EXPECT_FALSE(TArg<RefPtr<TProbeHost>>::FunctionThis(context, nullptr));
  EXPECT_EQ(TArg<int32_t>::FunctionThis(context, nullptr), 0);
  EXPECT_EQ(TArg<std::string>::PropertyThis(context, nullptr), "");
}

// A value assigned to a property of the wrong kind: read with Value, the script gets the
// conversion text thrown as an Error, the context's callback gets it reported, and the native
// side goes on with the empty value; read with PropertyValue, the native side gets it raised.
TEST_F(ReceiverTest, ValueReportsWhatPropertyValueRaises) {
  using TWrite = std::string (*)(Tv8Context*, v8bridge::V8PropertyCallbackInfo, v8bridge::V8Value);
  const TWrite byValue = [](Tv8Context* context, v8bridge::V8PropertyCallbackInfo, v8bridge::V8Value value) {
    TArg<int32_t> arg;
    TArg<int32_t>::Value(context, value, v8bridge::kV8Int32, arg, true);
    return "went on with " + std::to_string(arg._v);
  };
  const TWrite byPropertyValue = [](Tv8Context* context, v8bridge::V8PropertyCallbackInfo info,
                                    v8bridge::V8Value value) {
    TArg<int32_t> arg;
    TArg<int32_t>::PropertyValue(context, info, value, arg, v8bridge::kV8Int32);
    return "went on with " + std::to_string(arg._v);
  };
  const std::string wrongKind = "Expected js type is Int32. Actual type is Object";
  struct TCase {
    const char* name;
    TWrite onWrite;
    const char* assigned;
    std::string seen;      // what the setter did
    std::string script;    // what the script saw
    size_t reports;        // reports to the context's callback
  } cases[] = {
      {"value", byValue, "7", "went on with 7", "assigned", 0},
      {"value, wrong kind", byValue, "{}", "went on with 0", "thrown " + wrongKind, 1},
      {"value, null", byValue, "null", "went on with 0", "assigned", 0},
      {"property value", byPropertyValue, "7", "went on with 7", "assigned", 0},
      {"property value, wrong kind", byPropertyValue, "{}", "raised Exception: " + wrongKind, "assigned", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    errors_.clear();
    g_seen = "not called";
    g_onWrite = c.onWrite;
    EXPECT_EQ(EvalText(std::string("try { new ProbeHost().receiver = ") + c.assigned +
                       "; 'assigned' } catch (e) { 'thrown ' + e.message }"),
              c.script);
    EXPECT_EQ(g_seen, c.seen);
    ASSERT_EQ(errors_.size(), c.reports);
    if (c.reports) EXPECT_NE(errors_[0].message.find(wrongKind), std::string::npos) << errors_[0].message;
  }
}

// CheckReportException turns an engine text into a script Error and frees the text; no text
// does nothing. Either way the native side goes on.
TEST_F(ReceiverTest, CheckReportExceptionThrowsTheTextIntoTheScript) {
  g_onCall = [](Tv8Context* context, v8bridge::V8FunctionCallbackInfo info) {
    TArg<int32_t> arg;
    arg.Init(context, v8bridge::kV8Int32, true);
    TArg<int32_t>::CheckReportException(
        context, v8bridge::v8_function_argument_get(context->Isolate(), context->Handle(), info, 0, arg.Engine()));
    return std::string("went on");
  };
  const std::string wrongKind = "Expected js type is Int32. Actual type is String";
  struct TCase {
    const char* call;
    std::string script;  // what the script saw
    size_t reports;      // reports to the context's callback
  } cases[] = {
      {"probe(1)", "returned", 0},
      {"probe('text')", "thrown " + wrongKind, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.call);
    errors_.clear();
    g_seen = "not called";
    EXPECT_EQ(EvalText(std::string("try { ") + c.call + "; 'returned' } catch (e) { 'thrown ' + e.message }"),
              c.script);
    EXPECT_EQ(g_seen, "went on");
    ASSERT_EQ(errors_.size(), c.reports);
    if (c.reports) EXPECT_NE(errors_[0].message.find(wrongKind), std::string::npos) << errors_[0].message;
  }
}
