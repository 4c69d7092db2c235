#include "engine_bridge/inspector_client.h"

#include <chrono>
#include <cstdlib>

#include "engine_bridge/context_record.h"
#include "engine_bridge/engine_state.h"
#include "engine_bridge/entry_frame.h"
#include "engine_bridge/host_call.h"

namespace velmoran::v8bridge::v8_debugger {

namespace {

// The texts the host and the library queue for themselves; compared as whole texts.
constexpr std::u16string_view kConnect = u"#Debugger.connect";
constexpr std::u16string_view kDisconnect = u"#Debugger.disconnect";
constexpr std::u16string_view kSpin = u"#Debugger.spin";
constexpr std::u16string_view kTerminate = u"#Debugger.terminate";
constexpr std::u16string_view kRunIfWaiting = u"Runtime.runIfWaitingForDebugger";
constexpr size_t kRunIfWaitingMinLength = 30;
constexpr std::string_view kBreakOnStart = "Break on start";

std::atomic<int32_t>& Generation() { return Engine().inspector_generation; }

// The newest client of the process; only it drains (see the generation counter).
std::atomic<InspectorClient*> g_active{nullptr};

v8_inspector::StringView View(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}
v8_inspector::StringView View(const std::u16string& text) {
  return {reinterpret_cast<const uint16_t*>(text.data()), text.size()};
}

class MessagesTask final : public v8::Task {
 public:
  MessagesTask(InspectorClient* client, int32_t group_id) : client_(client), group_id_(group_id) {}
  void Run() override {
    // A client that is gone changed the counter first, so its pointer is never touched.
    if (Generation().load() == group_id_) client_->DrainFromTask();
  }

 private:
  InspectorClient* client_;
  int32_t group_id_;
};

// The interrupt carries the group id only: it may run after its client was destroyed.
void DrainInterrupt(v8::Isolate*, void* data) {
  const auto group_id = static_cast<int32_t>(reinterpret_cast<intptr_t>(data));
  if (Generation().load() != group_id) return;
  if (InspectorClient* client = g_active.load()) {
    if (client->GroupId() == group_id) client->DrainFromTask();
  }
}

}  // namespace

void InspectorChannel::sendResponse(int, std::unique_ptr<v8_inspector::StringBuffer> message) {
  Send(message->string());
}

void InspectorChannel::sendNotification(std::unique_ptr<v8_inspector::StringBuffer> message) {
  Send(message->string());
}

void InspectorChannel::Send(const v8_inspector::StringView& text) {
  // The engine's longest string is the most a message may carry.
  const size_t length = std::min<size_t>(text.length(), static_cast<size_t>(v8::String::kMaxLength));
  std::u16string units;
  if (text.is8Bit())
    units.assign(text.characters8(), text.characters8() + length);
  else
    units.assign(reinterpret_cast<const char16_t*>(text.characters16()), length);
  CallHost(client_->message_callback(), session_, units.c_str(), static_cast<int32_t>(units.size()),
           client_->message_data());
}

InspectorClient::InspectorClient(v8::Isolate* isolate, v8::Local<v8::Context> context,
                                 DebuggerMessageCallback callback, void* data)
    : isolate_(isolate), context_(isolate, context), callback_(callback), callback_data_(data) {
  group_id_ = Generation().fetch_add(1) + 1;
  inspector_ = v8_inspector::V8Inspector::create(isolate, this);
  inspector_->contextCreated(v8_inspector::V8ContextInfo(context, group_id_, View("Lumeth_Context")));
  task_runner_ = Engine().platform->GetForegroundTaskRunner(isolate);
  g_active.store(this);
}

InspectorClient::~InspectorClient() {
  Generation().fetch_add(1);
  InspectorClient* self = this;
  g_active.compare_exchange_strong(self, nullptr);
  if (state_ == kRunning || state_ == kConnected) ClosingNotice();
  EntryFrame frame(isolate_);
  inspector_->contextDestroyed(context_.Get(isolate_));
  {
    std::lock_guard lock(maps_mutex_);
    sessions_.clear();
    retired_.clear();
  }
  task_runner_.reset();
  inspector_.reset();
  std::lock_guard lock(maps_mutex_);
  channels_.clear();
  retired_channels_.clear();
  context_.Reset();
}

void InspectorClient::ClosingNotice() {
  if (state_ == kConnected) {
    std::lock_guard lock(maps_mutex_);
    for (auto& [id, channel] : channels_) channel->Send(v8_inspector::StringView());
    connected_at_close_ = true;
  }
  // The counter has moved on: the loop returns at once, after clearing its marks.
  if (state_ == kConnected) runMessageLoopOnPause(group_id_);
  state_ = kClosing;
}

bool InspectorClient::Active() const { return Generation().load() == group_id_; }

void InspectorClient::Queue(int32_t session, std::u16string text) {
  {
    TMutexLock lock(queue_mutex_);
    queue_.emplace_back(session, std::move(text));
    task_runner_->PostTask(std::make_unique<MessagesTask>(this, group_id_));
  }
  isolate_->RequestInterrupt(DrainInterrupt, reinterpret_cast<void*>(static_cast<intptr_t>(group_id_)));
  queued_.notify_all();
}

void InspectorClient::Release() {
  // Released first: a wait that sees its flag go down must also see why.
  released_ = true;
  waiting_ = false;
  Queue(-1, std::u16string(kSpin));
}

void InspectorClient::WakeHost() {
  {
    TMutexLock lock(queue_mutex_);
    host_work_pending_ = true;
  }
  queued_.notify_all();
}

void InspectorClient::SetHostWork(DebuggerHostWorkCallback callback, void* data) {
  TMutexLock lock(queue_mutex_);
  host_work_ = callback;
  host_work_data_ = data;
}

void InspectorClient::SetTerminate(DebuggerTerminateCallback callback, void* data) {
  terminate_ = callback;
  terminate_data_ = data;
}

template <class Stop>
bool InspectorClient::AwaitMessage(bool host_work, Stop stop) {
  DebuggerHostWorkCallback work = nullptr;
  void* work_data = nullptr;
  {
    TMutexLock lock(queue_mutex_);
    const auto has_work = [&]() REQUIRES(queue_mutex_) { return host_work && host_work_pending_ && host_work_; };
    lock.Wait(queued_, [&]() REQUIRES(queue_mutex_) { return !queue_.empty() || has_work() || stop(); });
    if (has_work()) {
      host_work_pending_ = false;
      work = host_work_;
      work_data = host_work_data_;
    }
  }
  // The host's work runs without the queue lock: it may queue messages itself.
  CallHost(work, work_data);
  TMutexLock lock(queue_mutex_);
  return !queue_.empty();
}

bool InspectorClient::WaitForDebuggerClient() {
  EntryFrame frame(isolate_);
  // The wait blocks only while the flag is set: a request to run that a front end sent
  // before the program came here counts, since the flag is never set again. The state is
  // left as the sessions made it, so that a session that attached earlier still gets the
  // closing notice.
  while (waiting_ && Active()) {
    if (AwaitMessage(true, [this] { return !waiting_ || !Active(); })) Drain();
  }
  if (released_) return false;
  std::lock_guard lock(maps_mutex_);
  if (v8_inspector::V8InspectorSession* session = FirstSession())
    session->schedulePauseOnNextStatement(View(kBreakOnStart), View(kBreakOnStart));
  return true;
}

void InspectorClient::runMessageLoopOnPause(int) {
  paused_ = true;
  if (in_pause_loop_) return;
  in_pause_loop_ = true;
  while (paused_ && Active()) {
    // quitMessageLoopOnPause runs inside the drain, on this thread.
    if (AwaitMessage(false, [this] { return !paused_ || !Active(); })) Drain();
  }
  paused_ = false;
  in_pause_loop_ = false;
}

void InspectorClient::DrainFromTask() {
  if (!draining_) Drain();
}

void InspectorClient::Drain() {
  // The pause loop and the wait drain also inside a drain; a task or an interrupt never.
  const bool outer = draining_;
  draining_ = true;
  struct Restore {
    bool& flag;
    bool value;
    ~Restore() { flag = value; }
  } restore{draining_, outer};
  while (Active()) {
    Message message;
    {
      TMutexLock lock(queue_mutex_);
      if (queue_.empty()) return;
      message = std::move(queue_.front());
      queue_.pop_front();
    }
    Execute(message.first, message.second);
  }
}

void InspectorClient::Execute(int32_t session, const std::u16string& text) {
  if (text == kConnect) {
    Connect(session);
  } else if (text == kDisconnect) {
    Disconnect(session);
  } else if (text == kTerminate) {
    Terminate();
  } else if (text == kSpin) {
    waiting_ = false;
  } else {
    if (waiting_ && text.size() > kRunIfWaitingMinLength && text.find(kRunIfWaiting) != std::u16string::npos)
      waiting_ = false;
    Dispatch(session, text);
  }
}

void InspectorClient::Connect(int32_t session) {
  state_ = kConnected;
  current_session_ = session;
  EntryFrame frame(isolate_);
  v8::Local<v8::Context> current = isolate_->GetCurrentContext();
  if (!current.IsEmpty()) context_.Reset(isolate_, current);
  auto channel = std::make_unique<InspectorChannel>(this, session);
  // The engine of this version connects every session fully trusted and not paused.
  auto inspector_session = inspector_->connect(group_id_, channel.get(), v8_inspector::StringView());
  std::lock_guard lock(maps_mutex_);
  RetireSession(session);
  // A session that is still dispatching may use the channel it was connected with.
  if (auto old = channels_.find(session); old != channels_.end()) retired_channels_.push_back(std::move(old->second));
  channels_[session] = std::move(channel);
  sessions_[session] = std::move(inspector_session);
}

void InspectorClient::Disconnect(int32_t session) {
  paused_ = false;
  std::lock_guard lock(maps_mutex_);
  RetireSession(session);
  // The sessions still connected keep their closing notice.
  if (sessions_.empty()) state_ = connected_at_close_ ? kClosing : kRunning;
}

void InspectorClient::RetireSession(int32_t session) {
  auto found = sessions_.find(session);
  if (found == sessions_.end()) return;
  if (dispatch_depth_ > 0) retired_.push_back(std::move(found->second));
  sessions_.erase(found);
}

void InspectorClient::Dispatch(int32_t session, const std::u16string& text) {
  std::lock_guard lock(maps_mutex_);
  auto found = sessions_.find(session);
  if (found == sessions_.end()) return;
  EntryFrame frame(isolate_);
  ++dispatch_depth_;
  found->second->dispatchProtocolMessage(View(text));
  if (--dispatch_depth_ == 0) retired_.clear();
}

void InspectorClient::Terminate() {
  // The host ends the program its own way; without a host's way the process ends here, with
  // the code of an end that the front end asked for.
  if (terminate_)
    CallHost(terminate_, static_cast<int32_t>(kV8DebuggerTerminatedExitCode), terminate_data_);
  else
    std::exit(kV8DebuggerTerminatedExitCode);
}

void InspectorClient::DebugBreak() {
  std::lock_guard lock(maps_mutex_);
  if (v8_inspector::V8InspectorSession* session = FirstSession())
    session->breakProgram(v8_inspector::StringView(), v8_inspector::StringView());
}

void InspectorClient::ExceptionThrown(v8::Local<v8::Context> context, v8::Local<v8::Value> error) {
  if (!Active() || context.IsEmpty()) return;
  const auto text = [this](v8::Local<v8::Value> value) {
    if (value.IsEmpty() || !value->IsString()) return std::u16string();
    v8::Local<v8::String> string = value.As<v8::String>();
    std::u16string units(static_cast<size_t>(string->Length()), u'\0');
    string->Write(isolate_, reinterpret_cast<uint16_t*>(units.data()));
    return units;
  };
  v8::Local<v8::Message> message = v8::Exception::CreateMessage(isolate_, error);
  const std::u16string detailed = text(message->Get());
  const std::u16string url = text(message->GetScriptResourceName());
  const int line = message->GetLineNumber(context).FromMaybe(0);
  const int column = message->GetStartColumn(context).FromMaybe(0) + 1;
  inspector_->exceptionThrown(context, View(std::string_view("Uncaught")), error, View(detailed), View(url),
                              static_cast<unsigned>(line), static_cast<unsigned>(column),
                              inspector_->createStackTrace(message->GetStackTrace()), message->GetScriptOrigin().ScriptId());
}

v8_inspector::V8InspectorSession* InspectorClient::FirstSession() {
  return sessions_.empty() ? nullptr : sessions_.begin()->second.get();
}

v8::Local<v8::Context> InspectorClient::ensureDefaultContextInGroup(int) { return context_.Get(isolate_); }

double InspectorClient::currentTimeMS() {
  using namespace std::chrono;
  return static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

}  // namespace velmoran::v8bridge::v8_debugger
