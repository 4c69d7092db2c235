/*
 * Drives host classes from both sides: scripts construct Thing, Base and List and use their
 * members, while the host makes, calls and releases wrappers through the v8_ exports. The host
 * callbacks leave traces in g_host, such as call counts, the last context data, freed pointers and
 * a kept resolver, and the tests compare these with what the script saw. Tests that count wrappers
 * or frees begin with StartClean and force collections, so that the numbers are settled when they
 * are read. Cells the host holds are released explicitly or made weak, and error texts left in a
 * call context are cleared.
 */
#include <cstring>

#include "native_fixture.h"

using namespace velmoran;
using namespace velmoran::test;

TEST_F(NativeTest, ClassIsConstructedWithAndWithoutNew) {
  EXPECT_EQ(Outcome(u"new Thing(5).value"), "5");
  EXPECT_EQ(g_host.news, 1);
  EXPECT_EQ(g_host.last_class_name, u"Thing");
  EXPECT_EQ(g_host.last_context_data, static_cast<void*>(this));
  EXPECT_EQ(EvalText(u"const t = Thing(6); [t instanceof Thing, t.value].join()"), "true,6");
  EXPECT_EQ(g_host.news, 2);  // once per instance, also without new
  EXPECT_EQ(Outcome(u"new Thing(1).isSelf()"), "1");
}

// A constructor whose host hands back the script object of an object it already has gives
// that object, also to a class derived in script; no second host object is made.
TEST_F(NativeTest, AConstructorMayGiveAnExistingObject) {
  EXPECT_EQ(EvalText(u"globalThis.first = new Thing(4); 'made'"), "made");
  const int32_t news = g_host.news;
  EXPECT_EQ(Outcome(u"new Thing(first) === first"), "true");
  EXPECT_EQ(Outcome(u"Thing(first) === first"), "true");
  // What super() returns becomes `this` in a derived constructor, so `seen` is the existing object
  // and no separate Sub instance comes out.
  EXPECT_EQ(Outcome(u"(() => { let seen; class Sub extends Thing { constructor(t) { super(t); seen = this; } }"
                    u" return [new Sub(first) === first, seen === first, first.value].join(); })()"),
            "true,true,4");
  EXPECT_EQ(Outcome(u"new Thing(first).add(1)"), "5");
  // The host's constructor callback runs for each of the four constructions above, even when it
  // gives back an existing object: new Thing(first), Thing(first), new Sub(first) and the one
  // before add(1).
  EXPECT_EQ(g_host.news, news + 4);
  EXPECT_EQ(Outcome(u"new Thing(2) === first"), "false");
  // Drops the global reference, so that the object does not stay reachable through it.
  EXPECT_EQ(EvalText(u"delete globalThis.first; 'gone'"), "gone");
}

TEST_F(NativeTest, ScriptErrorsOfTheDispatchers) {
  struct Case {
    const char16_t* expression;
    const char* outcome;
  };
  // The first argument of raise picks the error class: 1 to 4 give RangeError, ReferenceError,
  // SyntaxError and TypeError, while 0 and 7 fall back to a plain Error. The argument count cases
  // each pass one argument too many.
  const Case cases[] = {
      {u"new Thing(1, 2)", "Error: Argument count does not match constructor definition"},
      {u"new Thing(1).add(1, 2)", "Error: Argument count does not match class function definition"},
      {u"one(1, 2)", "Error: Argument count does not match function definition"},
      {u"Thing.twice(1, 2)", "Error: Argument count does not match function definition"},
      {u"new Thing(1).fail()", "Error: host says no"},
      {u"raise(1, 'r')", "RangeError: r"},
      {u"raise(2, 'r')", "ReferenceError: r"},
      {u"raise(3, 'r')", "SyntaxError: r"},
      {u"raise(4, 'r')", "TypeError: r"},
      {u"raise(7, 'r')", "Error: r"},
      {u"raise(0, 'r')", "Error: r"},
  };
  for (const Case& c : cases) EXPECT_EQ(Outcome(c.expression), c.outcome) << Narrow(c.expression);
}

TEST_F(NativeTest, ArgumentCountLimits) {
  // The argument left out counts as adding 0, so 3 stays 3.
  EXPECT_EQ(Outcome(u"new Thing(3).add()"), "3");  // fewer than the maximum is fine
  EXPECT_EQ(Outcome(u"argCount(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12)"), "12");
  EXPECT_EQ(EvalText(u"Thing(); 'made'"), "made");
}

TEST_F(NativeTest, MethodOnAForeignReceiverIsATypeErrorAndNeverReachesTheHost) {
  // The receivers fail in different ways: a plain object, another native class, a vm context,
  // null, the prototype itself, and an instance of the base class only. Object.create(new
  // Thing(1)) does find add through its prototype chain, but it is not itself an instance made
  // from the class, and the receiver is what gets checked.
  for (const char16_t* expression :
       {u"Thing.prototype.add.call({}, 1)", u"Thing.prototype.add.call(new List(), 1)",
        u"Thing.prototype.add.call(require('vm').createContext({}), 1)", u"Thing.prototype.add.call(null, 1)",
        u"Thing.prototype.add.call(Thing.prototype, 1)", u"Thing.prototype.add.call(new Base(), 1)",
        u"Object.create(new Thing(1)).add(1)",
        // An instance of the class without a host object behind it.
        u"new Base().kind()", u"Thing.prototype.kind.call(new Base())"}) {
    // rfind with position 0 can match only at the very start, which makes this a prefix test; the
    // message may go on after it.
    EXPECT_EQ(Outcome(expression).rfind("TypeError: Illegal invocation", 0), 0u) << Narrow(expression);
  }
  // The refusal has to come before the host's add runs, as add would otherwise work on something
  // that is not a Thing.
  EXPECT_EQ(g_host.add_calls, 0);
}

TEST_F(NativeTest, MembersInheritanceStaticsAndConstants) {
  struct Case {
    const char16_t* expression;
    const char* value;
  };
  // __secret can be called and version can be read, yet neither shows up in Object.keys. kind
  // belongs to Base and accepts a Thing as receiver; the other way round, Thing's add on a Base,
  // is refused in the test above.
  const Case cases[] = {
      {u"new Thing(2).add(3)", "5"},
      {u"new Thing(2).__secret()", "7"},
      {u"Object.keys(Thing.prototype).join()", "add,fail,later,isSelf"},
      {u"new Thing(1).kind()", "base"},
      {u"new (class extends Thing {})(2).add(3)", "5"},
      {u"Base.prototype.kind.call(new Thing(1))", "base"},
      {u"new Thing(1) instanceof Base", "true"},
      {u"Thing.twice(21)", "42"},
      {u"Thing.version", "1.0"},
      {u"Object.keys(Thing).includes('version')", "false"},
      {u"Thing.MAX", "42"},
      {u"(() => { const t = new Thing(1); t.value = 9; return t.value; })()", "9"},
      {u"Thing.name", "Thing"},
  };
  for (const Case& c : cases) EXPECT_EQ(Outcome(c.expression), c.value) << Narrow(c.expression);
}

TEST_F(NativeTest, NamedInterceptorOnlyAnswersNamesTheObjectLacks) {
  // The host answers xfoo with a value of its own; a name it declines, such as yfoo, falls through
  // to the normal lookup and ends as undefined.
  EXPECT_EQ(EvalText(u"new Thing(1).xfoo"), "named:xfoo");
  EXPECT_EQ(EvalText(u"typeof new Thing(1).add"), "function");   // a prototype method is not masked
  EXPECT_EQ(Outcome(u"new Thing(4).value"), "4");               // nor an accessor
  EXPECT_EQ(EvalText(u"String(new Thing(1).yfoo)"), "undefined");  // not answered by the host
  // The write goes to the host's setter, exactly once and under the name the script used.
  EXPECT_EQ(EvalText(u"const n = new Thing(1); n.xnew = 5; 'set'"), "set");
  ASSERT_EQ(g_host.named_sets.size(), 1u);
  EXPECT_EQ(g_host.named_sets[0], u"xnew");
  // xa and xb are names the host lists for the object; the filter leaves out whatever other keys
  // the instance has.
  EXPECT_EQ(EvalText(u"Object.keys(new Thing(1)).filter(k => k.startsWith('x')).join()"), "xa,xb");
}

TEST_F(NativeTest, IndexedInterceptorWithLength) {
  // Kept on the global object so that the evaluations below work on the same instance. It starts
  // with three elements, which is why index 5 further down reads as undefined.
  EXPECT_EQ(EvalText(u"globalThis.l = new List(); [l[0], l[2], l.length].join()"), "10,30,3");
  EXPECT_EQ(EvalText(u"Object.keys(l).join()"), "0,1,2");
  EXPECT_EQ(EvalText(u"String(delete l[1])"), "true");
  EXPECT_EQ(EvalText(u"l[1] = 7; String(l[1])"), "7");
  EXPECT_EQ(EvalText(u"String(l[5])"), "undefined");
  // An instance without a host object: no elements, length 0.
  V8Object bare = v8_object_new(isolate_, context_, list_, nullptr, nullptr, ListClass(), 2 | 4);
  ASSERT_NE(bare, nullptr);
  TCallContext call = MakeCall();
  V8Object global = v8_global_object(isolate_, context_);
  // For kV8Object the record points to the variable that holds the cell, not to the cell itself,
  // hence &bare.
  TArg arg{kV8Object, &bare, 0, nullptr};
  v8_object_set(&call, global, u"bare", &arg);
  EXPECT_EQ(EvalText(u"[bare.length, Object.keys(bare).length, String(bare[0])].join()"), "0,0,undefined");
  v8_class_template_free(global);
  v8_error_clear(VELMORAN_V8_RECORD_GET(&call, _error));
}

TEST_F(NativeTest, ClassConstructorReadBackAndCalledFromTheHost) {
  V8ClassConstructor ctor = v8_class_template_get(isolate_, context_, u"Thing");
  ASSERT_NE(ctor, nullptr);
  int32_t five = 5;
  TArg arg{kV8Int32, &five, 0, nullptr};
  TArg* args[] = {&arg};
  void* host = nullptr;
  // Here a kV8Object result delivers the host pointer behind the new instance, not a script
  // object, so it can be cast to Thing below.
  TArg result{kV8Object, &host, 0, nullptr};
  TCallContext call = MakeCall();
  ASSERT_EQ(v8_constructor_call(&call, ctor, &result, 1, args), 1);
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(static_cast<Thing*>(host)->value, 5);
  // Too many arguments: the dispatcher's error is reported and the call fails.
  TArg* two[] = {&arg, &arg};
  EXPECT_EQ(v8_constructor_call(&call, ctor, &result, 2, two), 0);
  ASSERT_EQ(call_errors_.size(), 1u);
  EXPECT_EQ(call_errors_[0].text, u"Uncaught Error: Argument count does not match constructor definition");
  v8_error_clear(VELMORAN_V8_RECORD_GET(&call, _error));
  v8_class_template_free(ctor);
}

TEST_F(NativeTest, WrapperCountRisesByWrappedObjectsOnly) {
  StartClean();
  // Later counts are compared with this one rather than with 0, as wrappers that already exist are
  // counted too.
  int32_t before = v8_object_count(nullptr, nullptr);
  Thing* hosts[3] = {new Thing, new Thing, new Thing};
  // The returned cells can be dropped: flags 2 without 8 make weak wrappers, so nothing keeps them
  // from the collection below.
  for (Thing* h : hosts) ASSERT_NE(v8_object_new(isolate_, context_, thing_, nullptr, h, ThingClass(), 2), nullptr);
  // Has neither class nor host pointer, so the count rises by three although four objects were
  // made.
  V8Object plain = v8_object_new(isolate_, context_, nullptr, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(v8_object_count(nullptr, nullptr), before + 3);
  EXPECT_EQ(g_host.news, 0);  // made by the host: _new is not called
  CollectGarbage();
  EXPECT_EQ(v8_object_count(nullptr, nullptr), before);
  for (Thing* h : hosts) EXPECT_TRUE(WasFreed(h));
  v8_class_template_free(plain);
}

TEST_F(NativeTest, CollectedWrapperCallsFreeExactlyWhenItsFlagsSay) {
  StartClean();
  struct Case {
    int32_t flags;
    bool freed;
  };
  // 6 is 2 with bit 4 added. With that bit the wrapper is collected all the same, but the host's
  // free callback is not called.
  for (const Case& c : {Case{2, true}, Case{6, false}}) {
    auto* host = new Thing;
    ASSERT_NE(v8_object_new(isolate_, context_, thing_, nullptr, host, ThingClass(), c.flags), nullptr);
    // Read after the wrapper was made, so the drop by one below is this wrapper and no other.
    int32_t live = v8_object_count(nullptr, nullptr);
    CollectGarbage();
    EXPECT_EQ(v8_object_count(nullptr, nullptr), live - 1) << c.flags;  // collected either way
    EXPECT_EQ(WasFreed(host), c.freed) << c.flags;
    // No free callback ran for this host object, so it still belongs to the test.
    if (!c.freed) delete host;
  }
  // A strong wrapper survives collections until the host makes it weak.
  auto* host = new Thing;
  // Bit 8 is what makes the wrapper strong from the start.
  V8Object strong = v8_object_new(isolate_, context_, thing_, nullptr, host, ThingClass(), 2 | 8);
  ASSERT_NE(strong, nullptr);
  CollectGarbage();
  EXPECT_FALSE(WasFreed(host));
  EXPECT_EQ(v8_object_unwrap(isolate_, strong), host);
  // The last argument 1 switches the cell to weak; with 0 it would stay strong, as the test of the
  // weak plain object shows.
  v8_object_make_weak(isolate_, nullptr, strong, 1);
  CollectGarbage();
  EXPECT_TRUE(WasFreed(host));
  // An instance made by a script is freed once collected.
  g_host.freed.clear();
  // The instance is created inside a function and not returned, so nothing refers to it once the
  // call ends.
  EvalText(u"(() => { new Thing(3); })(); 'done'");
  CollectGarbage();
  EXPECT_EQ(g_host.freed.size(), 1u);
}

TEST_F(NativeTest, HostObjectMadeThroughTheConstructorKeepsItsHostPointer) {
  StartClean();
  V8ClassConstructor ctor = v8_class_template_get(isolate_, context_, u"Thing");
  auto* host = new Thing;
  host->value = 11;
  // With a constructor given, the wrapper must still take the host object passed in; the host is
  // not asked to make a second Thing, which the count of 0 below confirms.
  V8Object wrapper = v8_object_new(isolate_, context_, thing_, ctor, host, ThingClass(), 2 | 8);
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(g_host.news, 0);
  EXPECT_EQ(VELMORAN_V8_RECORD_GET(ThingClass(), _flags) & 2, 0);  // the creation bit is cleared again
  TCallContext call = MakeCall();
  int32_t value = 0;
  TArg result{kV8Int32, &value, 0, nullptr};
  int32_t one = 1;
  TArg arg{kV8Int32, &one, 0, nullptr};
  TArg* args[] = {&arg};
  ASSERT_EQ(v8_object_function_call(&call, wrapper, u"add", &result, 1, args), 1);
  // 12 is 11 + 1: add ran on the host object passed in, not on a fresh Thing.
  EXPECT_EQ(value, 12);
  // Made with bit 8, the wrapper would outlive the collection below if it were not made weak
  // first.
  v8_object_make_weak(isolate_, nullptr, wrapper, 1);
  CollectGarbage();
  EXPECT_TRUE(WasFreed(host));
  v8_class_template_free(ctor);
  v8_error_clear(VELMORAN_V8_RECORD_GET(&call, _error));
}

TEST_F(NativeTest, ResolverSettledFromTheHostResolvesTheScriptsPromise) {
  // later() returns a promise and leaves its resolver in g_host.resolver for the host to settle.
  // `got` is a global, so that the evaluations below can follow its state.
  EvalText(u"globalThis.got = 'pending'; new Thing(1).later().then(v => { got = 'value ' + v; }, "
           u"e => { got = 'error ' + e.message; }); 'started'");
  ASSERT_NE(g_host.resolver, nullptr);
  EXPECT_EQ(EvalText(u"got"), "pending");
  int32_t value = 5;
  TArg arg{kV8Int32, &value, 0, nullptr};
  // The last argument 1 gives the resolver's cell away with the call, so the kept pointer is
  // dropped right after it. The reject further down passes 0 and leaves the cell with the host.
  v8_promise_resolve(isolate_, context_, g_host.resolver, &arg, 1);
  g_host.resolver = nullptr;
  // The script's then callback has to run before `got` can change, hence the pump before it is
  // read.
  Pump();
  EXPECT_EQ(EvalText(u"got"), "value 5");

  EvalText(u"globalThis.got = 'pending'; new Thing(1).later().then(v => { got = 'value ' + v; }, "
           u"e => { got = e.name + ' ' + e.message; }); 'started'");
  ASSERT_NE(g_host.resolver, nullptr);
  // The text becomes the message of an Error object, so the script's handler can read both name
  // and message.
  v8_promise_reject(isolate_, context_, g_host.resolver, u"refused", 0);
  Pump();
  EXPECT_EQ(EvalText(u"got"), "Error refused");  // the host still frees the cell (TearDown)
}

TEST_F(NativeTest, AHostSettlingInsideALoopCallbackLeavesTheLoopToTheTurnThatRuns) {
  // A timer's callback settles a host promise: the library must not run the event loop from
  // inside that callback (the immediate it scheduled would run in the middle of it), and the
  // settlement still arrives.
  g_host.context = context_;
  // settleHostPromise settles the promise that later() returned, from inside the timer's callback.
  // Each step adds one entry to `order`, four in all.
  EvalText(u"globalThis.order = [];"
           u"new Thing(1).later().then(v => order.push('settled ' + v));"
           u"setTimeout(() => {"
           u"  order.push('timer'); setImmediate(() => order.push('immediate'));"
           u"  settleHostPromise(); order.push('timer done');"
           u"}, 0); 'started'");
  ASSERT_NE(g_host.resolver, nullptr);
  // The bound of 2000 rounds lets a missing entry end in the check below instead of a loop without
  // end.
  for (int i = 0; i < 2000 && EvalText(u"String(order.length)") != "4"; ++i) Pump();
  // Both accepted orders end with the immediate. A turn of the loop run inside settleHostPromise
  // would have put it before 'timer done'.
  const std::string order = EvalText(u"order.join()");
  // Where the settlement's reaction runs is the microtasks' affair; the loop keeps its turns.
  EXPECT_TRUE(order == "timer,settled 5,timer done,immediate" || order == "timer,timer done,settled 5,immediate")
      << order;
}

TEST_F(NativeTest, CallbackSideArgumentReads) {
  // The last code comes from a read one past the final argument: five arguments give six codes,
  // and no arguments give a single 0.
  EXPECT_EQ(EvalText(u"argTypes(1, 'a', 2.5, {}, [1])"), "6,201,11,302,600,0");
  EXPECT_EQ(g_host.past_end_value, 0);  // an index at the count clears the record
  EXPECT_EQ(EvalText(u"argTypes()"), "0");
}

TEST_F(NativeTest, ArgumentsAndResultsRoundTripThroughTheirRecords) {
  struct Case {
    const char16_t* expression;
    const char* outcome;
  };
  // asCode reads its second argument as the type code in the first and returns that record. Narrow
  // integer codes drop the fraction and wrap: code 3 turns -2.5 into -2 and then 256 - 2 = 254,
  // and code 4 turns 40000 into 40000 - 65536 = -25536. Code 9 has to come back as a BigInt, since
  // a Number would print 18446744073709552000 for the largest value.
  const Case cases[] = {
      // Numbers as results: small integers, minus zero, beyond 32 bits, fractions.
      {u"asCode(11, 5)", "5"},
      {u"Object.is(asCode(11, -0), -0)", "true"},
      {u"asCode(11, 2**31)", "2147483648"},
      {u"asCode(11, -(2**31))", "-2147483648"},
      {u"asCode(11, -(2**31) - 1)", "-2147483649"},
      {u"asCode(11, 1.5)", "1.5"},
      {u"asCode(11, NaN)", "NaN"},
      {u"asCode(11, -Infinity)", "-Infinity"},
      {u"asCode(10, 0.1) === Math.fround(0.1)", "true"},
      {u"Object.is(asCode(10, -0), -0)", "true"},
      {u"asCode(7, -1)", "4294967295"},
      {u"asCode(7, 2**31 + 3)", "2147483651"},
      {u"asCode(5, -1)", "65535"},
      {u"asCode(4, 40000)", "-25536"},
      {u"asCode(3, -2.5)", "254"},
      {u"asCode(2, 200)", "-56"},
      {u"asCode(1, true)", "true"},
      {u"asCode(1, false)", "false"},
      // Integer codes from numbers near and beyond the 32-bit edges.
      {u"asCode(6, 2**32 + 5)", "5"},
      {u"asCode(6, -2.9)", "-2"},
      {u"asCode(6, -(2**31) - 0.5)", "-2147483648"},
      {u"asCode(6, -(2**31) - 1)", "2147483647"},
      {u"asCode(6, 2**31)", "-2147483648"},
      {u"asCode(6, 2**31 - 0.5)", "2147483647"},
      {u"asCode(6, NaN)", "0"},
      {u"asCode(6, Infinity)", "0"},
      {u"asCode(6, 7n)", "7"},
      {u"asCode(8, 2**40)", "1099511627776"},
      {u"asCode(9, -1)", "18446744073709551615"},
      // Codes that need more than a number; a Date finds the current context itself.
      {u"asCode(12, new Date(1234)).getTime()", "1234"},
      {u"asCode(11, new Date(1234))", "1234"},
      {u"asCode(201, 'text')", "text"},
      {u"asCode(0, 5)", "undefined"},
      {u"asCode(6, 'x')", "0"},  // a mismatch leaves the variable as it was
  };
  for (const Case& c : cases) EXPECT_EQ(Outcome(c.expression), c.outcome) << Narrow(c.expression);
}

TEST_F(NativeTest, EveryCallSeesTheCallbackDataOfItsOwnContext) {
  // Calls alternate between contexts, and a context freed and another made in its place
  // never lends its data to the new one.
  int first_data = 0;
  int second_data = 0;
  V8Context first = v8_context_new(isolate_, 2, global_, nullptr, &first_data);
  ASSERT_NE(first, nullptr);
  // The instance is made in the first round and kept in its context, so later rounds call a method
  // on an object that has seen calls from the other context in between.
  const char16_t* call = u"globalThis.t = globalThis.t || new Thing(1); t.add(1);";
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(EvalIn(isolate_, first, call));
    EXPECT_EQ(g_host.last_context_data, &first_data);
    EXPECT_EQ(Outcome(u"new Thing(1).add(1)"), "2");
    EXPECT_EQ(g_host.last_context_data, static_cast<void*>(this));
  }
  ASSERT_TRUE(EvalIn(isolate_, first, call));
  // Freed straight after a call that used first_data, so that anything still remembered from it
  // would show up in the context made next.
  v8_context_free(isolate_, first);
  V8Context second = v8_context_new(isolate_, 3, global_, nullptr, &second_data);
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(EvalIn(isolate_, second, call));
  EXPECT_EQ(g_host.last_context_data, &second_data);
  v8_context_free(isolate_, second);
  EXPECT_EQ(Outcome(u"new Thing(1).add(1)"), "2");
  EXPECT_EQ(g_host.last_context_data, static_cast<void*>(this));
  // Two calls in each of the three rounds make 6; the extra call in `first`, the one in `second`
  // and the last one in this test's context make 9.
  EXPECT_EQ(g_host.add_calls, 9);
}

TEST_F(NativeTest, ScriptNameBufferIsAlwaysTerminated) {
  // Longer than the 260 units the host callback receives: 259 units of the name are kept, and the
  // last one is the terminating zero.
  std::u16string long_name(300, u'n');
  TArg none{kV8Undefined, nullptr, 0, nullptr};
  ASSERT_TRUE(Eval(u"scriptName()", &none, long_name));
  ASSERT_EQ(g_host.script_name.size(), 260u);
  EXPECT_EQ(g_host.script_name.substr(0, 259), long_name.substr(0, 259));
  EXPECT_EQ(g_host.script_name[259], u'\0');

  ASSERT_TRUE(Eval(u"scriptName()", &none, u"short.js"));
  // c_str() ends the copy at the first zero, as script_name may hold further units behind the
  // terminator. The name has 8 units, so the zero is at index 8.
  EXPECT_EQ(std::u16string(g_host.script_name.c_str()), u"short.js");
  EXPECT_EQ(g_host.script_name[8], u'\0');
}

TEST_F(NativeTest, ScriptNameAsPath) {
  TArg none{kV8Undefined, nullptr, 0, nullptr};
  ASSERT_TRUE(Eval(u"scriptPath()", &none, u"file:///tmp/app/main.js"));
  EXPECT_EQ(g_host.script_path, u"/tmp/app/main.js");
  // A name that is not a URL is passed on unchanged.
  ASSERT_TRUE(Eval(u"scriptPath()", &none, u"plain/name.js"));
  EXPECT_EQ(g_host.script_path, u"plain/name.js");
  // An http URL cannot be a path: the conversion's exception reaches the script.
  EXPECT_EQ(EvalText(u"try { scriptPath(); 'no error' } catch (e) { e.name }", u"http://example.com/a.js"),
            "TypeError");
  // After the failed conversion the path is empty and does not still hold plain/name.js from the
  // call before.
  EXPECT_EQ(g_host.script_path, u"");
}

TEST_F(NativeTest, StackInfoFromANativeCallbackHonoursTheFrameLimit) {
  TArg none{kV8Undefined, nullptr, 0, nullptr};
  ASSERT_TRUE(Eval(u"function a() { stackFrames(2); }\nfunction b() { a(); }\nfunction c() { b(); }\nc();", &none));
  EXPECT_EQ(g_host.stack_frames, 2);
  ASSERT_EQ(g_host.stack_lines.size(), 2u);
  EXPECT_EQ(g_host.stack_lines[0], 1);  // innermost first
  EXPECT_EQ(g_host.stack_lines[1], 2);
  ASSERT_TRUE(Eval(u"function d() { stackFrames(8); }\nd();", &none));
  // The script gives two frames, d and the top level. More are accepted, up to the limit of 8, as
  // there may be frames below the script.
  EXPECT_GE(g_host.stack_frames, 2);
  EXPECT_LE(g_host.stack_frames, 8);
}

TEST_F(NativeTest, CallWithoutNewGoesThroughTheClassConstructorWhenOneIsSet) {
  V8ClassConstructor ctor = v8_class_template_get(isolate_, context_, u"Thing");
  // With this field set, Thing(4) without new constructs through the class constructor and must
  // still give a full instance, with its host object and methods.
  VELMORAN_V8_RECORD_SET(ThingClass(), _constructor, ctor);
  EXPECT_EQ(Outcome(u"(() => { const t = Thing(4); return [t instanceof Thing, t.value, t.add(1)].join(); })()"),
            "true,4,5");
  // Reset before ctor is freed below, so that the class record does not keep a pointer to a
  // released cell.
  VELMORAN_V8_RECORD_SET(ThingClass(), _constructor, static_cast<V8ClassConstructor>(nullptr));
  EXPECT_EQ(g_host.news, 1);  // the inner construction made no host object of its own
  v8_class_template_free(ctor);
}

TEST_F(NativeTest, WeakPlainObjectCellEmptiesWhenCollected) {
  V8Object plain = v8_object_new(isolate_, context_, nullptr, nullptr, nullptr, nullptr, 0);
  TCallContext call = MakeCall();
  int32_t one = 1;
  TArg arg{kV8Int32, &one, 0, nullptr};
  v8_object_set(&call, plain, u"x", &arg);
  EXPECT_EQ(v8_object_get_type(isolate_, context_, plain, u"x"), kV8Int32);
  // The last argument 0 changes nothing, so the property is still there after a collection.
  v8_object_make_weak(isolate_, nullptr, plain, 0);  // strong stays strong
  CollectGarbage();
  EXPECT_EQ(v8_object_get_type(isolate_, context_, plain, u"x"), kV8Int32);
  v8_object_make_weak(isolate_, nullptr, plain, 1);
  CollectGarbage();
  // The cell itself outlives its object: reading through it gives undefined and a length of 0
  // rather than a failure, and the host still frees the cell.
  EXPECT_EQ(v8_object_get_type(isolate_, context_, plain, u"x"), kV8Undefined);
  EXPECT_EQ(v8_array_length(isolate_, nullptr, plain), 0u);
  v8_class_template_free(plain);
  v8_error_clear(VELMORAN_V8_RECORD_GET(&call, _error));
}
