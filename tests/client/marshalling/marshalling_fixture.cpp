/*
 * Installs a script function that turns a value into text and calls it with a native record, so
 * that tests can compare what a script receives with a plain string. Pass uses the handle that
 * SetUp stores, so it needs a SetUp that succeeded.
 */
#include "marshalling_fixture.h"

#include "client/marshalling/script_members.h"

namespace velmoran::test {

void MarshallingTest::SetUp() {
  fMemberAccess = ScriptMemberAccess();
  BindingTest::SetUp();
  // The order of the tests matters: DataView also satisfies ArrayBuffer.isView but has no length,
  // so it is checked first. A gap is told apart from undefined: [1, , 'a'] gives "Array 3 [number
  // 1, hole, string a]".
  describe_ = Eval<RefPtr<Tv8Function>>(context_.get(), root_ + "describe.js", R"(
    globalThis.describe = (v) => {
      if (v === undefined) return 'undefined';
      if (v === null) return 'null';
      if (v instanceof Date) return 'Date ' + v.getTime();
      if (typeof v === 'bigint') return 'bigint ' + v;
      if (Array.isArray(v))
        return 'Array ' + v.length + ' [' + Array.from({ length: v.length }, (_, i) => (i in v) ? describe(v[i]) : 'hole').join(', ') + ']';
      if (v instanceof ArrayBuffer) return 'ArrayBuffer ' + v.byteLength + ' [' + Array.from(new Uint8Array(v)).join(',') + ']';
      if (v instanceof DataView) return 'DataView ' + v.byteLength;
      if (ArrayBuffer.isView(v)) return v.constructor.name + ' ' + v.length + ' [' + Array.from(v).join(',') + ']';
      if (typeof v === 'function') return 'function ' + v.name;
      return typeof v + ' ' + String(v);
    };
    describe
  )");
  ASSERT_TRUE(describe_);
}

std::string MarshallingTest::Pass(v8bridge::TArg* arg) {
  velmoran::TCallContext call;
  call.InitCapturing(context_->Isolate(), context_->Handle());
  TArg<std::string> result;
  // The result record is prepared before the call, which fills it; Get then converts it into _v.
  result.Init(context_.get(), v8bridge::kV8Utf8String2, true);
  v8bridge::TArg* args[] = {arg};
  call.Check(v8bridge::v8_function_call(call.Raw(), nullptr, static_cast<v8bridge::V8Object>(describe_->js_instance()),
                                        result.Engine(), 1, args));
  result.Get(context_.get());
  return result._v;
}

}  // namespace velmoran::test
