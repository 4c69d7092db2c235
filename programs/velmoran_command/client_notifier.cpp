/*
 * Each event picks its subscribers by the listener interface named as the template argument and
 * hands them its arguments unchanged. The count is read at the call, so each event uses the
 * current one.
 */
#include "programs/velmoran_command/client_notifier.h"

namespace velmoran {

void TOrvClientNotifier::DoClientConnectionTerminated(TObject* client, const std::string& description) {
  NotifyAscending<IOnClientConnectionTerminated>(
      GetCount(), [&](IOnClientConnectionTerminated* l) { l->OnClientConnectionTerminated(client, description); });
}

void TOrvClientNotifier::DoServerMessageNotification(TObject* client, const std::string& message,
                                                     IParameters* params) {
  NotifyAscending<IOnServerMessageNotification>(
      GetCount(), [&](IOnServerMessageNotification* l) { l->OnServerMessageNotification(client, message, params); });
}

}  // namespace velmoran
