// TOrvClientNotifier: the dispatcher through which the client object announces a terminated
// server connection and the server's notifications to its subscribers. A subscriber is any
// counted object registered with Subscribe; it hears the events whose listener interface it
// answers, in the order of subscription (subscribe with high priority to append).
//
// Threads: the client object calls it on the main thread only (server messages are queued
// there first); Subscribe and Unsubscribe are guarded by the dispatcher's list lock.
#pragma once

#include <string>

#include "common/base/base_interface.h"
#include "common/model/event_dispatcher.h"
#include "common/model/parameters.h"
#include "platform/object.h"

namespace velmoran {

// {ED000000-D0C1-0000-0000-000000000021}
inline constexpr const char* IID_IOnClientConnectionTerminated = "{ED000000-D0C1-0000-0000-000000000021}";
class IOnClientConnectionTerminated : public virtual IInterface {
public:
  virtual void OnClientConnectionTerminated(TObject* client, const std::string& description) = 0;
};

// {273AEB4A-5736-42FB-9614-8A951DA98086}
inline constexpr const char* IID_IOnServerMessageNotification = "{273AEB4A-5736-42FB-9614-8A951DA98086}";
class IOnServerMessageNotification : public virtual IInterface {
public:
  virtual void OnServerMessageNotification(TObject* client, const std::string& message, IParameters* params) = 0;
};

class TOrvClientNotifier : public TEventDispatcher {
public:
  TOrvClientNotifier() noexcept : TEventDispatcher(nullptr) {}

  void DoClientConnectionTerminated(TObject* client, const std::string& description);
  void DoServerMessageNotification(TObject* client, const std::string& message, IParameters* params);
};

}  // namespace velmoran
