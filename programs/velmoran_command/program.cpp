#include "programs/velmoran_command/program.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <istream>
#include <memory>
#include <optional>
#include <utility>

#include "client/application/app/application.h"
#include "client/binding/async/task_pool.h"
#include "client/binding/debugger/v8_debugger.h"
#include "client/binding/engine/v8_engine.h"
#include "client/marshalling/script_calls.h"
#include "client/records/grantees/grantee.h"
#include "client/session/roles/caches_and_settings.h"
#include "client/session/roles/script_host_objects.h"
#include "client/session/session_cache_root.h"
#include "common/services/crypto.h"
#include "common/services/hinted_error.h"
#include "common/services/log.h"
#include "common/services/log_warning.h"
#include "common/services/process_communicator_listener.h"
#include "common/services/setting_defaults.h"
#include "communication/server_not_accessible.h"
#include "platform/file_access_switches.h"
#include "platform/main_thread_queue.h"
#include "platform/main_thread_wake.h"
#include "platform/program_quit.h"
#include "platform/request_cut.h"
#include "platform/tls_library.h"
#include "programs/velmoran_command/app_runner.h"
#include "programs/velmoran_command/command_line.h"
#include "programs/velmoran_command/debugger_watchdog.h"
#include "programs/velmoran_command/error_format.h"
#include "programs/velmoran_command/login_beside_engine.h"
#include "programs/velmoran_command/login_hints.h"
#include "programs/velmoran_command/orv_client.h"
#include "programs/velmoran_command/result_files.h"
#include "programs/velmoran_command/run_pump.h"
#include "programs/velmoran_command/run_teardown.h"
#include "programs/velmoran_command/script_stop.h"
#include "programs/velmoran_command/secret_switches.h"
#include "programs/velmoran_command/session_creator.h"
#include "programs/velmoran_command/stop_signals.h"
#include "programs/velmoran_command/standard_input_line.h"
#include "programs/velmoran_command/terminal_echo.h"

namespace velmoran {

namespace {

// The lifetime of a login token, in minutes.
constexpr int kLoginTokenMinutes = 1;

// Stand-ins of the user-interface classes that applications may name in a program without
// a user interface: empty classes for the views this client does not provide yet (View is
// the real class, which HostView names).
std::string DummyUIBaseScript() {
  static const char* const kClasses[] = {
      "PageView",     "ScrollableView",  "RecordsView",      "AttributesView",
      "FilesView",    "FileView",      "NotesView",       "TextView",         "TextEditView",
      "MemoView",     "CheckBoxView",  "RadioButtonView", "ComboBoxView",     "DateTimeView",
      "LinkView",     "ProgressView",  "SliderView",      "Button",           "ImageView",
      "TabView",      "DialogView",    "QueryParametersView", "DataClassView", "PackageManagerView",
      "CodeView",     "CalendarView",  "IDEView"};
  std::string text;
  for (const char* name : kClasses) text += std::string("class ") + name + " {}\n";
  text += "HostView = View;\n";
  return text;
}

// A run result as text: a string unchanged, anything else as JSON.
constexpr const char* kToStringScript =
    "(arg) => {  if (typeof arg === 'string' || arg instanceof String)    return arg;  else    return "
    "JSON.stringify(arg);}";

// Script errors that the session reports: information as operation records, warnings and
// errors as error records (without a description); other kinds are not logged.
void ReportScriptError(TErrorData* data) {
  if (!data) return;
  const int32_t kind = VELMORAN_V8_RECORD_GET(data, _kind);
  if (kind == 0) Log().LogOperation(FormatErrorMessage(data));
  else if (kind == 1 || kind == 2) Log().LogError(FormatErrorMessage(data), "");
}

// A command line refused before the login: the reason in the log and, when -out names a fit
// result path, in the error file.
void RefuseCommandLine(const TCommandLine& line, const std::string& reason) {
  Log().LogError(reason, "");
  if (!line.hasOut || !CheckResultPath(line.out).empty()) return;
  try {
    WriteErrorFile(line.out, reason);
  } catch (const std::exception& e) {
    Log().LogError(e.what(), "");
  }
}

std::string ReadFirstLine(std::istream& input) {
  std::string line;
  std::getline(input, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::string FailedLoginText(const std::string& host, int32_t port, const std::string& user) {
  return "Failed login to " + host + ":" + std::to_string(port) + " with " + user + "/****";
}

// The refusal of a -passwordstdin line past its bound.
std::string PasswordLineTooLongText() {
  return "The password line of standard input (-passwordstdin) is longer than " +
         std::to_string(kMaxPasswordLineBytes) + " bytes.";
}

// Ends the run's set-up at a stop; its text is written already.
struct TStopped {};

// Everything after the command-line checks, with the client it made.
class TProgramRun {
public:
  TProgramRun(const TClientServices& services, const TLoginFacts& facts)
      : fServices(services), fLine(services.line), fLoginFacts(facts) {}

  int Run(const std::string& host, int32_t port, const std::string& user, const std::string& password);

private:
  // The failure's text goes to the log and, when -out was given, to the error file; a hint
  // of what to do follows it in both, on a line of its own.
  void Fail(const std::string& text, const std::string& hint = "");
  // The text goes to the error file when -out was given.
  void WriteError(const std::string& text);
  // A failed login or a failure of the run's set-up, unless a stop came (as Failed): logged;
  // then sent to the hosting program (as `toHost`) when there is one, else written to the
  // error file. A hint of what to do follows the text in the log and the error file, never to
  // the host. The exit code: the stop's, else `exitCode`.
  int FailedSetUp(int exitCode, const std::string& text, const std::string& toHost, const std::string& hint = "");
  // A failure of the run ends as the stop when one came, whichever layer the error that the
  // stop cut short passed through: the stop's exit code, its text written already. Otherwise
  // the failure's text is written (Fail) and the exit code is `exitCode`.
  int Failed(int exitCode, const std::string& text, const std::string& hint = "");
  bool LogIn(const std::string& host, int32_t port, const std::string& user, const std::string& password,
             int& exitCode);
  void LogEnvironment(const std::string& user);
  int RunGenericApplication();
  // Serves the hosting program's commands until it sends "quit".
  void ServeCommands();
  void OnRunSuccess(const Variant& result);
  void OnRunError(TErrorData* data);
  // Whether a stop signal asked the run to stop; the first time, the run ends with the
  // signal's exit code and its text in the log and the error file.
  bool StopRequested();
  // The address a DevTools client attaches to, in the log whatever its levels.
  void LogDebuggerAddress();
  // Drops the scripts that turn a run's result into text: they belong to the run's context
  // and go before it closes.
  void ReleaseResultFunctions();
  // The run's teardown once its steps are over, or the login failed (run_teardown.h): no
  // stop ends a script any more, the debugger's wait is given up, the user logged out, then
  // the main thread's work runs while the client lives, the client, the isolate made for the
  // engine and the host's channel go in that order, and the timers' last ticks are drained,
  // whatever a step raises. Answers the run's exit code after it. Not the destructor's work:
  // that order is not the members' order, and a drained item may raise.
  int Finish(int exitCode);

  const TClientServices& fServices;
  const TCommandLine& fLine;
  const TLoginFacts fLoginFacts;
  std::unique_ptr<TOrvClient> fClient;
  RefPtr<Tv8Function> fGetResult;
  RefPtr<Tv8Function> fGetResultMeta;
  RefPtr<Tv8Function> fGetResultContent;
  // The command channel of a hosting program (-apprunner); freed after the client.
  std::unique_ptr<TProcessCommunicatorListener> fListener;
  bool fTerminated = false;
  int fRunExitCode = ecSuccess;
  // The run's result file was written.
  bool fResultWritten = false;
  bool fStopped = false;
  // The hosting program's commands are being served (ServeCommands).
  bool fServingCommands = false;
  TDebuggerWatchdog fWatchdog;
  // What reading the class list beside the engine's set-up raised; raised where the context
  // would have read it.
  std::exception_ptr fClassesFailure;
  // With -apprunner the generic application runs without "app" and fails as expected: from
  // its start to the host's first command, script errors are not logged.
  bool fGenericRunExpectedToFail = false;
  // Ends a script that never yields when a signal stops the run; made with the engine.
  std::unique_ptr<TScriptStop> fScriptStop;
};

bool TProgramRun::StopRequested() {
  if (fStopped) return true;
  const int signal = StopSignal();
  if (signal == 0) return false;
  fStopped = true;
  // The script the signal ended, if any, has unwound: the run's end may run scripts.
  if (fScriptStop) fScriptStop->Release();
  fTerminated = true;
  fRunExitCode = StopExitCode(signal);
  Fail(StopText(signal));
  // A hosting program's first command is answered with the stop when it ends the login or
  // the set-up, as a failed login would be; in the command loop the command being served is.
  if (fListener && !fServingCommands) fListener->SendError(StopText(signal));
  return true;
}

void TProgramRun::LogDebuggerAddress() {
  TWebSocketServer* server = Tv8Debugger::Server();
  if (!server || !server->Listening()) return;
  Log().Log("Debugger listening on ws://127.0.0.1:" + std::to_string(server->Port()) + "/" + server->TargetId());
}

void TProgramRun::Fail(const std::string& text, const std::string& hint) {
  Log().LogError(text, "");
  if (hint.empty()) {
    WriteError(text);
    return;
  }
  Log().Log(hint);
  WriteError(text + "\r\n" + hint);
}

int TProgramRun::Failed(int exitCode, const std::string& text, const std::string& hint) {
  if (StopRequested()) return fRunExitCode;
  Fail(text, hint);
  return exitCode;
}

void TProgramRun::WriteError(const std::string& text) {
  if (!fLine.hasOut) return;
  try {
    WriteErrorFile(fLine.out, text);
  } catch (const std::exception& e) {
    Log().LogError(e.what(), "");
  }
}

int TProgramRun::FailedSetUp(int exitCode, const std::string& text, const std::string& toHost,
                             const std::string& hint) {
  if (StopRequested()) return fRunExitCode;
  if (fListener) {
    Log().LogError(text, "");
    if (!hint.empty()) Log().Log(hint);
    fListener->SendError(toHost);
    return exitCode;
  }
  Fail(text, hint);
  return exitCode;
}

bool TProgramRun::LogIn(const std::string& host, int32_t port, const std::string& user, const std::string& password,
                        int& exitCode) {
  try {
    fClient = std::make_unique<TOrvClient>(
        CommunicationSessionCreator(*fServices.requestTimeout),
        [this](TErrorData* data) {
          // After a stop, the scripts fail with the waits it cut short: the stop's text says it.
          if (!fGenericRunExpectedToFail && StopSignal() == 0) ReportScriptError(data);
        },
        fServices);
    // The login, and the class list after it, on a thread of their own while this thread sets
    // the script engine up. The computer's identifier is read lazily, by the main thread only.
    fServices.Env().GetComputerUID();
    TOrvClient& client = *fClient;
    std::optional<TLoginBesideEngine> login;
    {
      // The engine's set-up resets the process's signal handlers: a stop meanwhile waits for
      // them to be back, and the login's thread leaves the stop signals to this one.
      const TStopSignalsHeld held;
      login.emplace(
          [&client, system = fLoginFacts.server, user, password] {
            return client.Login(system, user, password, kCommandApplicationType, false);
          },
          [&client] { client.Roles().CachesAndSettings().GetAppDataClass(); });
      // The connections read the system's TLS settings before the engine reads its own.
      InitialiseTlsLibrary();
      // The engine reads its own switches from the program's arguments, never a secret of them.
      Tv8Engine::PrepareThread(WithSecretValuesHidden(fServices.parameters));
    }
    if (login->Wait()) {
      fClassesFailure = login->ThenFailure();
      return true;
    }
    // A login that a stop cut short (or that failed while a stop came) ends as the stop.
    exitCode = FailedSetUp(ecLoginFailed, FailedLoginText(host, port, user), FailedLoginText(host, port, user),
                           LoginFailureHint(fLoginFacts, nullptr));
  } catch (const EServerNotAccessible& e) {
    // The connection has logged it with its cause; the error file gets the cause too.
    if (StopRequested()) {
      exitCode = fRunExitCode;
    } else {
      const std::string hint = LoginFailureHint(fLoginFacts, &e);
      if (!hint.empty()) Log().Log(hint);
      if (fListener)
        fListener->SendError(FailedLoginText(host, port, user));
      else
        WriteError(e.Message() + "\r\n" + e.Cause() + (hint.empty() ? "" : "\r\n" + hint));
      exitCode = ecLoginFailed;
    }
  } catch (const std::exception& e) {
    exitCode =
        FailedSetUp(ecLoginFailed, e.what(), FailedLoginText(host, port, user), LoginFailureHint(fLoginFacts, &e));
  }
  // No engine is made without a login.
  Tv8Engine::ReleasePreparedThread();
  return false;
}

void TProgramRun::LogEnvironment(const std::string& user) {
  const TOrvEnvironment& env = fServices.Env();
  TUser* logged = fClient->LoggedUser();
  ILog& log = Log();
  log.Log("  User: " + (logged ? logged->Name() : user));
  log.Log("  SystemUser: " + env.SystemUser());
  log.Log("  ApplicationDataDir: " + env.ApplicationDataDir());
  log.Log("  MyDocuments: " + env.MyDocuments());
  log.Log("  CacheRootDir: " + env.CacheRootDir());
  log.Log("  AppsRootDir: " + env.AppsRootDir());
  log.Log("  TempDir: " + env.TemporaryDir());
  log.Log("  LogDir: " + env.LogDir());
}

void TProgramRun::OnRunSuccess(const Variant& result) {
  // Whatever happens here, the run is over.
  fTerminated = true;
  try {
    std::string text;
    if (fGetResult) text = fGetResult->CallAsFunction<std::string, Variant>(nullptr, result, nullptr, nullptr);
    if (fLine.hasOut) {
      WriteResultFile(fLine.out, text);
      fResultWritten = true;
    }
    fRunExitCode = ecSuccess;
  } catch (const std::exception& e) {
    fRunExitCode = Failed(ecRunFailed, e.what());
  }
}

void TProgramRun::OnRunError(TErrorData* data) {
  // A stop ends the run with its own text, not with the error of the script it ended.
  if (StopRequested()) return;
  fTerminated = true;
  fRunExitCode = ecRunFailed;
  WriteError(FormatErrorMessage(data));
}

int TProgramRun::RunGenericApplication() {
  TSessionCachesAndSettings& session = fClient->Roles().CachesAndSettings();
  RefPtr<IDataClass> appClass = session.GetAppDataClass();
  if (!appClass) return Failed(ecFailed, "The data class SYS$APP is not available to the user.");
  TSmartPointer<TApplication> record = fClient->Get<TApplication>(appClass.get(), false, kGenericApplicationID);
  if (!record)
    return Failed(ecFailed, std::string("The generic application ") + kGenericApplicationID + " does not exist.");
  // With -pausedebug the instance is made once a DevTools client asked the script to run
  // (or Ctrl-C released the wait); the engine then breaks on the first statement it runs.
  RefPtr<IApplication> instance =
      record->NewAppInstance(fClient->GetApplicationArguments().get(), fLine.pauseDebug);
  if (StopRequested()) {
    try {
      if (instance) instance->Close(nullptr, nullptr);
    } catch (...) {
      // Closing is best effort: the stop is written already.
    }
    return fRunExitCode;
  }
  if (!instance)
    return Failed(ecFailed,
                  std::string("The generic application ") + kGenericApplicationID + " gave no instance to run.");
  instance->MakeStrong();
  fTerminated = false;
  fGenericRunExpectedToFail = fListener != nullptr;
  instance->Run([this](const Variant& result) { OnRunSuccess(result); }, [this](TErrorData* data) { OnRunError(data); });
  if (fListener) {
    ServeCommands();
    fGenericRunExpectedToFail = false;
    if (!StopRequested()) fRunExitCode = ecSuccess;
    fTerminated = true;
  }
  // Not given up as idle while a debugger may hold the run.
  switch (PumpUntilSettled(*fClient, [this] { return fTerminated; }, fLine.debug || fLine.pauseDebug)) {
    case TPumpEnd::peStopped:
      StopRequested();
      break;
    case TPumpEnd::peNeverSettles:
      fTerminated = true;
      fRunExitCode = Failed(ecRunFailed, kNeverSettlesText);
      break;
    case TPumpEnd::peHalted: {
      // The script logged the session out and asked the program to end with this code.
      int32_t exitCode = ecSuccess;
      ProgramQuitRequested(&exitCode);
      fTerminated = true;
      fRunExitCode = exitCode;
      break;
    }
    case TPumpEnd::peSettled:
      break;
  }
  // The tasks of the pool whose waits for the server the stop cut end, within a bound, and
  // their promises are settled while the run's context lives (a promise left to a context
  // that is gone would never be released).
  if (fStopped) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopLogoutBoundMs);
    while (TTaskPool::InFlight() > 0 && std::chrono::steady_clock::now() < until) {
      AwaitMainThreadWake(kPoolTaskLookMs);
      ClearMainThreadWake();
    }
    MainThreadQueue::Drain();
  }
  ReleaseResultFunctions();
  try {
    instance->MakeWeak();
    instance->Close(nullptr, nullptr);
  } catch (...) {
    // Closing is best effort: the run's outcome is written already.
  }
  return fRunExitCode;
}

void TProgramRun::ServeCommands() {
  const TResultScripts scripts{fGetResult, fGetResultMeta, fGetResultContent};
  TAppRunner runner(*fClient, scripts, fLine.debug || fLine.pauseDebug);
  // A stop signal: the command being served ends with the stop's text, then the loop.
  SetStopHook([client = fClient.get(), listener = fListener.get(), stop = fScriptStop.get()] {
    client->JSDebuggerWaitForDebuggerClientStop();
    listener->Stop();
    stop->Request();
  });
  fServingCommands = true;
  if (StopSignal() != 0) fListener->Stop();
  fListener->OnCommand([this, &runner](const std::string& command, const std::string& args, std::string* result,
                                       std::string* meta, std::string* error) {
    fGenericRunExpectedToFail = false;
    runner.OnCommand(command, args, result, meta, error);
  });
}

int TProgramRun::Run(const std::string& host, int32_t port, const std::string& user, const std::string& password) {
  int exitCode = ecSuccess;
  if (fLine.hasAppRunner) {
    try {
      fListener = std::make_unique<TProcessCommunicatorListener>(fLine.appRunner);
    } catch (const EHintedError& e) {
      return Failed(ecFailed, e.Message(), e.Hint());
    } catch (const std::exception& e) {
      return Failed(ecFailed, e.what());
    }
  }
  // A stop before the login: no login.
  if (StopRequested()) return fRunExitCode;
  if (!LogIn(host, port, user, password, exitCode)) return Finish(exitCode);
  try {
    // A stop during the login: the user is logged out below.
    if (StopRequested()) throw TStopped();
    fClient->SetIsCommandMode(true);
    LogEnvironment(user);
    if (fLine.pauseDebug) {
      Log().LogOperation("Waiting for debugger client...");
      fWatchdog.Start([client = fClient.get()] { return client->JSDebuggerWaitingForDebuggerClient(); });
    }
    {
      // The engine's set-up, when the one beside the login did not run, resets the process's
      // signal handlers.
      const TStopSignalsHeld held;
      fClient->JSEngineCreate();
    }
    fScriptStop = std::make_unique<TScriptStop>(fClient->Roles().ScriptHost().JSEngine()->Isolate());
    if (fClassesFailure) std::rethrow_exception(std::exchange(fClassesFailure, nullptr));
    // -pausedebug waits for a client, so it needs the debugger too.
    fClient->JSContextCreate(fLine.debug || fLine.pauseDebug);
    LogDebuggerAddress();
    SetStopHook([client = fClient.get(), stop = fScriptStop.get()] {
      client->JSDebuggerWaitForDebuggerClientStop();
      stop->Request();
    });
    const std::string& appsRoot = fServices.Env().AppsRootDir();
    fClient->JSEval<Variant>(appsRoot + "dummyuibase.js", DummyUIBaseScript());
    fGetResult = nullptr;
    if (fLine.hasOut || fListener)
      fGetResult = fClient->JSEval<RefPtr<Tv8Function>>(appsRoot + "_toString.js", kToStringScript);
    if (fListener) {
      fGetResultMeta = fClient->JSEval<RefPtr<Tv8Function>>(appsRoot + kResultMetaScriptName, kResultMetaScript);
      fGetResultContent =
          fClient->JSEval<RefPtr<Tv8Function>>(appsRoot + kResultContentScriptName, kResultContentScript);
    }
    exitCode = RunGenericApplication();
  } catch (const TStopped&) {
    exitCode = fRunExitCode;
  } catch (const std::exception& e) {
    // A stop ends the set-up with its own text, not with the error of the wait it cut short
    // (which may come out of a script or as a connection that is gone). The host learns what
    // failed: the failed-login text would name a login that succeeded.
    exitCode = FailedSetUp(ecFailed, e.what(), e.what());
  }
  // A set-up or a run that failed before the run's own release leaves them: they go before
  // the context does.
  ReleaseResultFunctions();
  return Finish(exitCode);
}

void TProgramRun::ReleaseResultFunctions() {
  fGetResult = nullptr;
  fGetResultContent = nullptr;
  fGetResultMeta = nullptr;
}

int TProgramRun::Finish(int exitCode) {
  TRunTeardown steps;
  steps.endRun = [this] {
    // No script that never yields runs here: a stop that comes now must end none.
    if (fScriptStop) fScriptStop->Release();
    SetStopHook(nullptr);
    fWatchdog.Stop();
    // After a stop the logout alone goes to the server, each of its waits bounded (the
    // communication session's logout says so itself).
    if (fClient && fClient->IsLoggedUser()) fClient->Logout();
  };
  steps.freeClient = [this] {
    // Work still queued for the main thread ran before (os.halt queues its logout and quit).
    fClient.reset();
    // The isolate made for the engine, when the run ended before the engine took it.
    Tv8Engine::ReleasePreparedThread();
  };
  steps.freeListener = [this] { fListener.reset(); };
  return TearDownRun(steps, exitCode, fResultWritten, [this](const std::string& text) { WriteError(text); })
      .exitCode;
}

}  // namespace

int RunProgram(const std::vector<std::string>& params, std::istream& input, std::ostream& output,
               bool inputIsTerminal) {
  if (!MainThreadQueue::IsMainThread()) MainThreadQueue::SetMainThread();
  // The secrets of the environment are the program's alone: out of it before any script runs
  // (scripts and the debugger's clients read process.env).
  TakeSecretSettings();
  const std::optional<std::string> environmentPassword = TakeEnvironmentVariable(kPasswordVariable);
  const TCommandLine line = ReadCommandLine(params);
  if (WantsUsage(line)) {
    WriteUsage(output);
    // Waits only at a terminal: a pipe or a closed input has nobody to press a key, and
    // reading it would block the run or take input meant for something else.
    if (inputIsTerminal) ReadFirstLine(input);
    return line.help ? ecSuccess : ecBadCommandLine;
  }
  // Asked to confine file access, which this engine cannot: refused before anything is read,
  // on the arguments the engine would read.
  if (HasFileAccessSwitch(WithSecretValuesHidden(params))) {
    RefuseCommandLine(line, kFileAccessSwitchesRefused);
    return ecBadCommandLine;
  }

  std::string user = line.user;
  std::string password = line.password;
  TLoginFacts loginFacts;
  loginFacts.passwordSource = line.hasPassword ? TPasswordSource::psCommandLine : TPasswordSource::psNone;
  if (!line.hasPassword) {
    if (line.passwordStdin) {
      // Typed at a terminal, the password is not shown.
      const TTerminalEchoOff echoOff(inputIsTerminal ? STDIN_FILENO : -1);
      // The process's own standard input is read so that a stop ends the wait for the line;
      // the run then ends as a stop before the login.
      TInputLine read = &input == &std::cin ? ReadStandardInputLine() : ReadInputLine(input);
      if (read.end == TInputLineEnd::leTooLong) {
        // An input without end is refused before the login, not sent to the server.
        RefuseCommandLine(line, PasswordLineTooLongText());
        return ecLoginFailed;
      }
      password = std::move(read.text);
      loginFacts.passwordSource = read.end == TInputLineEnd::leNoInput ? TPasswordSource::psNoStandardInput
                                                                       : TPasswordSource::psStandardInput;
    } else if (environmentPassword) {
      password = *environmentPassword;
      loginFacts.passwordSource = TPasswordSource::psEnvironment;
    }
  }
  if (line.hasLoginToken) {
    // A stale token names its user (with the words that make the login fail); one that
    // cannot be read changes nothing.
    const std::string userBefore = user;
    if (DecodeLoginToken(line.loginToken, user, password, kLoginTokenMinutes))
      loginFacts.passwordSource = TPasswordSource::psLoginToken;
    else
      loginFacts.passwordSource =
          user != userBefore ? TPasswordSource::psStaleLoginToken : TPasswordSource::psUnreadableLoginToken;
  }

  if (line.hasIn) {
    // The reader's reason goes with the complaint: which character, where.
    std::string reason;
    if (const std::string complaint = CheckArgumentsFile(line.in, &reason); !complaint.empty()) {
      Log().LogError(complaint, reason);
      return ecBadCommandLine;
    }
  }
  if (line.hasOut) {
    if (const std::string complaint = CheckResultPath(line.out); !complaint.empty()) {
      Log().LogError(complaint, "");
      return ecBadCommandLine;
    }
  }
  std::string host;
  int32_t port = kDefaultServerPort;
  if (line.hasHost) ParseHost(line.host, host, port);
  loginFacts.hostGiven = !host.empty();
  loginFacts.server = host + ":" + std::to_string(port);

  const TClientServices services = ProgramServices(params, line);
  TProgramRun run(services, loginFacts);
  return run.Run(host, port, user, password);
}

}  // namespace velmoran
