// The application arguments of the session's script context (Environment.args): set by the
// program when it makes the context, let go when the context goes.
//
// Threads: the engine's thread.
#pragma once

#include "client/application/app/application_arguments.h"
#include "client/session/session_extension.h"

namespace velmoran {

class TSessionArguments : public TSessionExtension {
public:
  void Set(RefPtr<TApplicationArguments> arguments) { fArguments = std::move(arguments); }
  // Null while the context has none.
  const RefPtr<TApplicationArguments>& Get() const noexcept { return fArguments; }
  void ContextDestroyed() override { fArguments = nullptr; }

private:
  RefPtr<TApplicationArguments> fArguments;
};

}  // namespace velmoran
