/*
 * Owns one script context of an engine from creation to release and is the native side's way into
 * it. Construction creates the library's context, runs the bootstrap script in it and only then
 * lists it as live; destruction takes it off that list first and frees the library's context last.
 * Scripts run through a call record that turns a failure into an exception, while errors reported
 * by the library or by native code go to the one error callback. Work from other threads is passed
 * through the main thread's queue and checked against the live list before it runs.
 */
#include "client/binding/engine/v8_context.h"

#include "client/binding/engine/bootstrap_loader.h"
#include "client/binding/engine/call_context.h"
#include "client/binding/handles/context_access.h"
#include "client/binding/handles/script_handles.h"
#include "common/base/live_script_contexts.h"
#include "common/services/environment.h"
#include "platform/main_thread_queue.h"
#include "platform/utf_codec.h"

namespace velmoran {

using namespace v8bridge;

int32_t Tv8Context::LiveId(const Tv8Context* context) noexcept { return TLiveScriptContexts::Find(context).id; }

// Pointer and id are checked together, because a later context may be allocated at the address of
// one that has ended.
bool Tv8Context::IsLive(const Tv8Context* context, int32_t id) noexcept {
  return TLiveScriptContexts::Link(context, id) != nullptr;
}

Tv8Context::Tv8Context(Tv8Engine* engine, bool developer_mode, TErrorCallback error_callback,
                       TScriptMemberAccess members)
    : Tv8Context(engine, developer_mode, std::move(error_callback), Environment().AppsRootDir(),
                 &v8bridge::v8_object_make_weak, members) {}

// The other constructor delegates here with the application root and the library's own weak call;
// this one lets the maker choose both.
Tv8Context::Tv8Context(Tv8Engine* engine, bool developer_mode, TErrorCallback error_callback, std::string root_dir,
                       TMakeWeakCall makeWeak, TScriptMemberAccess members)
    : _engine(engine),
      _error_callback(std::move(error_callback)),
      _thread(std::this_thread::get_id()),
      _on_main_thread(MainThreadQueue::IsMainThread()),
      _developer_mode(developer_mode),
      _root_dir(std::move(root_dir)),
      fMakeWeak(makeWeak),
      fMembers(members),
      _alive(std::make_shared<Tv8Context*>(this)) {
  // The id is needed before the context exists, since the library receives it on creation.
  _id = Tv8Engine::TakeNextContextId();
  // From here on the engine's templates count as instantiated.
  engine->NoteContextMade();
  // The library gets this object as callback data, so errors during the bootstrap already reach
  // ErrorCallback. The error callback member is initialised by then.
  _context = v8_context_new(engine->Isolate(), _id, engine->GlobalTemplate(), &Tv8Context::ErrorCallback, this);
  if (!_context) throw Exception("The script engine could not create a context");
  try {
    velmoran::TCallContext call;
    // An error in the bootstrap script is both shown to the error callback and raised by Check, so
    // the constructor fails with the script's own text.
    call.InitCapturing(Isolate(), _context);
    const std::u16string name = Utf8ToUtf16(BootstrapScriptName(_root_dir));
    call.Check(v8_eval_script(call.Raw(), name.c_str(), BootstrapLoaderSource(_root_dir).c_str(), nullptr));
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the library's context
    // has to be freed here. The call record has already been destroyed by the unwinding, before
    // the context goes.
    v8_context_free(engine->Isolate(), _context);
    throw;
  }
  // Entered last, so that a failed construction leaves no entry behind and nobody finds a context
  // that has not been bootstrapped.
  TLiveScriptContexts::Enter(this, _id, this);
}

Tv8Context::~Tv8Context() {
  // Leaving the list comes first: work still waiting from ThreadSafe then fails its IsLive check
  // instead of entering a context that is being taken apart.
  TLiveScriptContexts::Leave(this);
  _debugger.reset();
  // What native code still holds of the context lets go while the engine is there to take
  // it: script values kept in arguments, records or caches may be freed much later.
  _engine->ForgetScriptConstructors(this);
  // The holders must release their script values while the library's context still exists, so this
  // stands before v8_context_free.
  _bound_holders.ReleaseAll();
  _alive.reset();
  if (_context) v8_context_free(Isolate(), _context);
}

void Tv8Context::SwitchInstance(Tv8Object* obj, bool strong) noexcept {
  // The last argument asks for weakness, the opposite of the parameter: strong gives 0, not strong
  // gives 1.
  fMakeWeak(Isolate(), _context, static_cast<V8Object>(obj->js_instance()), strong ? 0 : 1);
}

void Tv8Context::SealInstance(Tv8Object* obj) noexcept {
  v8_object_seal(Isolate(), _context, static_cast<V8Object>(obj->js_instance()));
}

Variant Tv8Context::GetMember(Tv8Object* obj, const std::string& name) {
  // The check relies on RaiseNoMemberAccess not returning, since the next line calls the pointer.
  // SetMember and FunctionMember follow the same pattern.
  if (!fMembers.get) obj->RaiseNoMemberAccess();
  return fMembers.get(obj, name);
}

void Tv8Context::SetMember(Tv8Object* obj, const std::string& name, const Variant& value) {
  if (!fMembers.set) obj->RaiseNoMemberAccess();
  fMembers.set(obj, name, value);
}

bool Tv8Context::FunctionMember(Tv8Object* obj, const std::string& name) {
  if (!fMembers.functionExists) obj->RaiseNoMemberAccess();
  return fMembers.functionExists(obj, name);
}

// The converted texts are kept in locals because the library gets bare pointers into them for the
// length of the call. The script's result is not asked for.
void Tv8Context::Run(const std::string& script_name, const std::string& source) {
  velmoran::TCallContext call;
  call.InitCapturing(Isolate(), _context);
  const std::u16string name = Utf8ToUtf16(script_name);
  const std::u16string text = Utf8ToUtf16(source);
  call.Check(v8_eval_script(call.Raw(), name.c_str(), text.c_str(), nullptr));
}

// A script that does not compile gives false, not an exception; its error text is freed with the
// call record. Success needs both the answer 1 and no text left in the record.
bool Tv8Context::Compile(const std::string& script_name, const std::string& source) {
  velmoran::TCallContext call;
  call.InitCapturing(Isolate(), _context);
  const std::u16string name = Utf8ToUtf16(script_name);
  const std::u16string text = Utf8ToUtf16(source);
  return v8_compile(call.Raw(), name.c_str(), text.c_str()) == 1 && !call.HasError();
}

// On the context's own thread the work runs at once, without the queue. From another thread it can
// be passed on only if the context was made on the main thread, as that is the only thread with a
// queue here.
void Tv8Context::ThreadSafe(const std::function<void()>& work) {
  if (OnContextThread()) {
    work();
    return;
  }
  if (!_on_main_thread)
    throw EAssertionFailed("Work for a script context can be handed over only when the context is on the main thread");
  // The context may end while the work waits in the queue (a run that ends while a task of
  // the pool hands its result over): the work then does not run and the caller learns why.
  const int32_t id = _id;
  // The work is captured by reference, which depends on Synchronize holding the caller until the
  // closure has finished. The id was copied beforehand because the context may be gone by then, so
  // no member may be read before the IsLive check.
  MainThreadQueue::Synchronize([this, id, &work] {
    if (!IsLive(this, id)) throw Exception("The script context ended before the work handed over to it could run.");
    work();
  });
}

// The count can keep the higher figure when the caller does not ask for it: after two calls of
// SetHighPriority(true) and one of SetHighPriority(false) it is 1, and the result is still 1000.
int32_t Tv8Context::PumpPasses(bool high_priority) const noexcept {
  return high_priority || _high_priority > 0 ? 1000 : 10;
}

bool Tv8Context::ProcessMessages(bool high_priority) {
  return v8_pump_messages(Isolate(), _context, PumpPasses(high_priority)) != 0;
}

bool Tv8Context::WaitForEvents(int wakeFd, int32_t timeoutMs) {
  return v8_wait_for_events(Isolate(), wakeFd, timeoutMs) != 0;
}

// Requests nest, so each call with true needs one with false; an extra false would cancel someone
// else's request.
void Tv8Context::SetHighPriority(bool on) noexcept { _high_priority += on ? 1 : -1; }

TClassTemplate* Tv8Context::GetClassTemplate(Tv8Object* obj, TClassTemplate* default_template) const {
  // The engine's resolver has the first say, but a null answer from it is no refusal: the search
  // goes on to the engine's own class for the object and then to the caller's default.
  if (const TResolveJavaClassCallback& resolve = _engine->ResolveCallback())
    if (TClassTemplate* resolved = resolve(const_cast<Tv8Context*>(this), obj)) return resolved;
  if (TClassTemplate* own = _engine->GetClassOf(obj)) return own;
  return default_template;
}

void Tv8Context::Enter() { v8_context_enter(Isolate(), _context); }
void Tv8Context::Leave() { v8_context_leave(Isolate(), _context); }

std::string Tv8Context::CurrentScriptURL() {
  // The buffer starts zeroed, so the result is an empty string when the library writes nothing.
  char16_t buffer[260] = {};
  v8_function_script_name_or_source_url(Isolate(), nullptr, buffer);
  return ScriptText(buffer);
}

std::string Tv8Context::CurrentScriptPath() {
  char16_t buffer[260] = {};
  v8_function_script_name_or_source_path(Isolate(), _context, buffer);
  return ScriptText(buffer);
}

int32_t Tv8Context::ObjectCount() { return v8_object_count(nullptr, nullptr); }

RefPtr<Tv8JsObject> Tv8Context::NewObject() { return NewEvent<Tv8JsObject>(); }

RefPtr<Tv8PromiseResolver> Tv8Context::NewPromiseResolver() {
  V8PromiseResolver cell = v8_promise_resolver_new(Isolate(), _context);
  if (!cell) throw Exception("The script engine could not create a promise");
  return RefPtr<Tv8PromiseResolver>(velmoran::New<Tv8PromiseResolver>(this, cell, kV8PromiseResolver));
}

// The frames can be neither copied nor moved; returning the temporary directly builds them in the
// caller's variable, and they are freed once.
Tv8StackFrames Tv8Context::GetStackFrames(int32_t maxCount) const { return Tv8StackFrames(Isolate(), maxCount); }

void Tv8Context::Error(TErrorData* data) {
  if (_error_callback) _error_callback(data);
}

// The number passed in is not used; the record's kind is v8ekError in each case. Without a running
// script there are no frames, and line and column stay -1.
void Tv8Context::Error(int32_t, const std::string& text) {
  if (!_error_callback) return;
  Tv8StackFrames frames = GetStackFrames(5);
  Tv8ErrorData record;
  if (frames.Count() > 0) {
    // FromFrame clears the record, so it must come before the other fields are set. Of at most
    // five frames the first supplies the position, and all go along as the call stack.
    record.FromFrame(frames[0]);
    VELMORAN_V8_RECORD_SET(record.Record(), _call_stack, frames.Data());
    VELMORAN_V8_RECORD_SET(record.Record(), _call_stack_size, frames.Count());
  }
  const std::u16string message = Utf8ToUtf16(text);
  VELMORAN_V8_RECORD_SET(record.Record(), _kind, int32_t{v8ekError});
  VELMORAN_V8_RECORD_SET(record.Record(), _error, const_cast<char16_t*>(message.c_str()));
  // The record borrows from the frames and the message, which live only until this method returns.
  // A callback that wants to keep the error has to take it over, and the call stack is not part of
  // that copy.
  _error_callback(record.Record());
}

// The exception is set in the engine first and reported second. The error type goes only to the
// script; the report does not carry it.
void Tv8Context::ThrowException(int32_t type, const std::string& text, bool report) {
  const std::u16string message = Utf8ToUtf16(text);
  v8_throw_exception(Isolate(), type, message.c_str());
  if (report) Error(type, text);
}

void Tv8Context::ErrorCallback(TErrorData* data, void* self) {
  // The library calls this from inside the engine: nothing may leave it as an exception.
  try {
    if (auto* context = static_cast<Tv8Context*>(self)) context->Error(data);
  } catch (...) {
  }
}

// These functions forward to the context and take it by pointer, so callers need no more than a
// forward declaration of Tv8Context.
V8Isolate ContextIsolate(const Tv8Context* context) noexcept { return context->Isolate(); }
V8Context ContextHandle(const Tv8Context* context) noexcept { return context->Handle(); }
bool ContextDeveloperMode(const Tv8Context* context) noexcept { return context->DeveloperMode(); }
TContextBoundList& ContextBoundHolders(Tv8Context* context) noexcept { return context->BoundHolders(); }
RefPtr<Tv8JsObject> ContextNewObject(Tv8Context* context) { return context->NewObject(); }
RefPtr<Tv8PromiseResolver> ContextNewPromiseResolver(Tv8Context* context) { return context->NewPromiseResolver(); }
TClassTemplate* ContextClassTemplate(const Tv8Context* context, Tv8Object* obj, TClassTemplate* defaultTemplate) {
  return context->GetClassTemplate(obj, defaultTemplate);
}

}  // namespace velmoran
