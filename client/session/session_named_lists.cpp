// TSessionTypedLists: the session's lists under their own getters.
#include "client/records/grantees/grantees.h"
#include "client/session/lists/link_destinations.h"
#include "client/session/lists/server_settings.h"
#include "client/session/roles/typed_lists.h"

namespace velmoran {

// These getters differ only in the list type. The first call builds the list, later ones return
// the kept one, and the result is null when none can be made yet. Unlike GranteeList, they do not
// open the list.
RefPtr<TUsers> TSessionTypedLists::GetUsers() { return List<TUsers>(); }
RefPtr<TGroups> TSessionTypedLists::GetGroups() { return List<TGroups>(); }
RefPtr<TGrantees> TSessionTypedLists::GetGrantees() { return List<TGrantees>(); }
RefPtr<TServerSettings> TSessionTypedLists::GetServerSettings() { return List<TServerSettings>(); }
RefPtr<TLinkDestinations> TSessionTypedLists::GetLinkDestinations() { return List<TLinkDestinations>(); }
RefPtr<TNewFileTemplates> TSessionTypedLists::GetNewFileTemplates() { return List<TNewFileTemplates>(); }

}  // namespace velmoran
