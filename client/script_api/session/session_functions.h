// The global script functions that reach server services through the current session
// (the first entry of the engine's session stack):
//   sendMessage(text, userOrGroup?, computer?)  a notification (server message 100002) to the
//                                               user or group and computer named; an empty
//                                               or missing name addresses all
//   restartServer()                             asks the server to restart
//   endSession(sessionId)                       ends that server session (message 100001)
//   runAppOnServer(id, name, args, wait)        runs an application on the server; its result
//   schedulerCheck()                            the server's scheduler checks its jobs again
// Each registers itself on the engine without a declaration: the start-up of a context
// declares them (client/script_text/session_startup_scripts.cpp). Server errors reach the
// script as Errors with the server's message.
//
// Threads: the engine's thread.
#pragma once

namespace velmoran {

class Tv8Engine;

void RegisterSendMessageFunction(Tv8Engine& engine);
void RegisterRestartServerFunction(Tv8Engine& engine);
void RegisterEndSessionFunction(Tv8Engine& engine);
void RegisterRunAppOnServerFunction(Tv8Engine& engine);
void RegisterSchedulerCheckFunction(Tv8Engine& engine);

}  // namespace velmoran
