#include "programs/velmoran_command/app_runner.h"

#include <iostream>
#include <memory>

#include "client/application/app/application.h"
#include "client/marshalling/script_calls.h"
#include "client/session/roles/caches_and_settings.h"
#include "common/services/log.h"
#include "programs/velmoran_command/command_arguments.h"
#include "programs/velmoran_command/error_format.h"
#include "programs/velmoran_command/orv_client.h"
#include "programs/velmoran_command/run_pump.h"
#include "programs/velmoran_command/stop_signals.h"

namespace velmoran {

namespace {

// The application of the command: the record of that ID (none: the command runs nothing).
RefPtr<TApplication> FindApplication(TOrvClient& client, const std::string& command) {
  TSessionCachesAndSettings& session = client.Roles().CachesAndSettings();
  RefPtr<IDataClass> appClass = session.GetAppDataClass();
  if (!appClass) throw Exception("The data class SYS$APP is not available to the user.");
  TSmartPointer<TApplication> byID = client.Get<TApplication>(appClass.get(), false, command);
  return RefPtr<TApplication>(byID.get());
}

std::string CallText(const RefPtr<Tv8Function>& function, const Variant& value) {
  if (!function) return {};
  return function->CallAsFunction<std::string, Variant>(nullptr, value, nullptr, nullptr);
}

}  // namespace

void TAppRunner::OnCommand(const std::string& command, const std::string& args, std::string* result, std::string* meta,
                           std::string* error) {
  // Raised to the listener: the host gets status ErrorInMemory with the reason.
  CheckCommandArguments(args);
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
              state->meta = CallText(fScripts.GetResultMeta, value);
              state->result = CallText(fScripts.GetResultContent, value);
            } else if (state->needResult) {
              state->result = CallText(fScripts.GetResult, value);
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
          if (!state->needError) return;
          // A stop ends the command with its own text, not with the error of the script it
          // ended (whose text is empty).
          const int signal = StopSignal();
          state->error = signal != 0 ? StopText(signal) : FormatErrorMessage(data);
        });
    switch (PumpUntilSettled(fClient, [&state] { return state->terminated; }, fKeepWaiting)) {
      case TPumpEnd::peStopped:
        state->terminated = true;
        if (state->needError) state->error = StopText(StopSignal());
        break;
      case TPumpEnd::peNeverSettles:
        state->terminated = true;
        Log().LogError(kNeverSettlesText, "");
        if (state->needError) state->error = kNeverSettlesText;
        break;
      case TPumpEnd::peHalted:
        state->terminated = true;
        if (state->needError) state->error = "The application ended the program.";
        break;
      case TPumpEnd::peSettled:
        break;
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
