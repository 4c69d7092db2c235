#include "programs/velmoran_command/app_runner.h"

#include <chrono>
#include <iostream>
#include <memory>
#include <thread>

#include "client/application/app/application.h"
#include "client/application/app/applications.h"
#include "client/binding/async/task_pool.h"
#include "client/marshalling/script_calls.h"
#include "common/services/log.h"
#include "platform/main_thread_queue.h"
#include "programs/velmoran_command/error_format.h"
#include "programs/velmoran_command/orv_client.h"
#include "programs/velmoran_command/stop_signals.h"

namespace velmoran {

namespace {

constexpr const char* kNeverSettlesText = "The promise can never settle: the script has no pending work left";

// The application of the command: the record of that ID, else the first of that NAME.
RefPtr<TApplication> FindApplication(TOrvClient& client, const std::string& command) {
  TSession& session = client.Session();
  RefPtr<IDataClass> appClass = session.GetAppDataClass();
  if (!appClass) throw Exception("The data class SYS$APP is not available to the user.");
  if (TSmartPointer<TApplication> byID = client.Get<TApplication>(appClass.get(), false, command))
    return RefPtr<TApplication>(byID.get());
  RefPtr<TApplications> list = New<TApplications>(&session, appClass.get(), false);
  RefPtr<IConditionItem> item = list->GetCondition()->Add();
  item->SetFieldName("NAME");
  item->SetOperator(TConditionOperator::coEqual);
  item->AddParam(Variant(command));
  list->Open();
  return RefPtr<TApplication>(list->First());
}

std::string CallText(const RefPtr<Tv8Function>& function, const Variant& value) {
  if (!function) return {};
  return function->CallAsFunction<std::string, Variant>(nullptr, value, nullptr, nullptr);
}

}  // namespace

void TAppRunner::OnCommand(const std::string& command, const std::string& args, std::string* result, std::string* meta,
                           std::string* error) {
  // The run's callbacks may still come after the command gave it up: they hold the state.
  struct TCommandState {
    bool needResult = false, needMeta = false, needError = false;
    bool terminated = false;
    std::string result, meta, error;
  };
  auto state = std::make_shared<TCommandState>();
  state->needResult = result != nullptr;
  state->needMeta = meta != nullptr;
  state->needError = error != nullptr;
  try {
    RefPtr<TApplication> app = FindApplication(fClient, command);
    if (!app) return;
    RefPtr<TApplicationArguments> arguments = fClient.NewApplicationArguments(args);
    RefPtr<IApplication> instance = app->NewAppInstance(arguments.get(), false);
    if (!instance) return;
    instance->MakeStrong();
    instance->Run(
        [state, this](const Variant& value) {
          // After the command ended (terminated) nothing here is touched: `this` may be gone.
          if (state->terminated) return;
          state->terminated = true;
          // A conversion that raises fails the command like a failed run.
          try {
            if (state->needMeta && state->needResult) {
              state->meta = CallText(fScripts.getResultMeta, value);
              state->result = CallText(fScripts.getResultContent, value);
            } else if (state->needResult) {
              state->result = CallText(fScripts.getResult, value);
            }
            if (state->needResult) std::cout << state->result << std::endl;
          } catch (const std::exception& e) {
            Log().LogError(e.what(), "");
            if (state->needError) state->error = e.what();
          }
        },
        [state](TErrorData* data) {
          if (state->terminated) return;
          state->terminated = true;
          if (state->needError) state->error = FormatErrorMessage(data);
        });
    constexpr int kIdlePassesBeforeGivingUp = 500;
    int idlePasses = 0;
    while (!state->terminated) {
      if (const int signal = StopSignal(); signal != 0) {
        state->terminated = true;
        if (state->needError) state->error = StopText(signal);
        break;
      }
      const bool engineBusy = fClient.JSContextProcessMessages(true);
      const bool handedOver = TTaskPool::InFlight() > 0 || MainThreadQueue::PendingCount() > 0;
      MainThreadQueue::Drain();
      if (state->terminated) break;
      idlePasses = (engineBusy || handedOver || fKeepWaiting) ? 0 : idlePasses + 1;
      if (idlePasses >= kIdlePassesBeforeGivingUp) {
        state->terminated = true;
        Log().LogError(kNeverSettlesText, "");
        if (state->needError) state->error = kNeverSettlesText;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    try {
      instance->MakeWeak();
      instance->Close(nullptr, nullptr);
    } catch (...) {
      // Closing is best effort: the command's outcome is known already.
    }
  } catch (const std::exception& e) {
    state->terminated = true;
    Log().LogError(e.what(), "");
    if (state->needError) state->error = e.what();
  }
  state->terminated = true;
  if (result) *result = state->result;
  if (meta) *meta = state->meta;
  if (error) *error = state->error;
}

}  // namespace velmoran
