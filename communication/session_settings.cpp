// TClientSession: the server's settings and the saved searches.
#include "communication/session_socket.h"

namespace velmoran {

RefPtr<IData> TClientSession::SearchesRead(const std::string&) { NotSupported("SearchesRead"); }
void TClientSession::SearchAdd(const std::string&, IParameters*, TStream*) { NotSupported("SearchAdd"); }
void TClientSession::SearchEdit(const std::string&, IParameters*, TStream*) { NotSupported("SearchEdit"); }
void TClientSession::SearchDelete(const std::string&) { NotSupported("SearchDelete"); }
void TClientSession::SearchGetDefinition(const std::string&, TStream*) { NotSupported("SearchGetDefinition"); }
void TClientSession::SearchSetDefinition(const std::string&, TStream*) { NotSupported("SearchSetDefinition"); }
void TClientSession::SettingsUpdate(const std::string&, const Variant&) { NotSupported("SettingsUpdate"); }
void TClientSession::SettingsDelete(const std::string&) { NotSupported("SettingsDelete"); }
RefPtr<IData> TClientSession::SettingsRead() { NotSupported("SettingsRead"); }

}  // namespace velmoran
