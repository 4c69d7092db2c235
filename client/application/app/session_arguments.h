// The application arguments of the session's script context (Environment.args): made by the
// maker the program gives (MakeWith) as soon as a new context stands, before its start-up
// scripts run, or set by the program; let go when the context goes.
//
// Threads: the engine's thread.
#pragma once

#include <functional>

#include "client/application/app/application_arguments.h"
#include "client/session/session_extension.h"

namespace velmoran {

class TSessionArguments : public TSessionExtension {
public:
  void Set(RefPtr<TApplicationArguments> arguments) { fArguments = std::move(arguments); }
  void MakeWith(std::function<RefPtr<TApplicationArguments>()> maker) { fMaker = std::move(maker); }
  void ContextMade() override {
    if (fMaker) fArguments = fMaker();
  }
  // Null while the context has none.
  const RefPtr<TApplicationArguments>& Get() const noexcept { return fArguments; }
  void ContextDestroyed() override { fArguments = nullptr; }

private:
  RefPtr<TApplicationArguments> fArguments;
  std::function<RefPtr<TApplicationArguments>()> fMaker;
};

}  // namespace velmoran
