// TClientSession: the server's settings and the saved searches.
#include "communication/session_socket.h"

#include "common/base/var_utils.h"
#include "common/model/data_interface.h"
#include "common/services/stream_helper.h"
#include "communication/request_catalogue.h"

namespace velmoran {

namespace {

using Op = TCatalogueOp;

// A definition is the JSON of a few search queries; more than this once inflated is not
// one, and is refused rather than filling memory.
constexpr int64_t kMaxSearchDefinitionSize = 64 * 1024 * 1024;

void PostSearch(TSocketClientConnection& connection, Op op, const std::string& searchID, IParameters* attributes,
                TStream* definition) {
  TCatalogueCall(connection, op).Run({Variant(searchID), ObjectParam(attributes), BytesParam(definition)});
}

}  // namespace

RefPtr<IData> TClientSession::SearchesRead(const std::string& granteeID) {
  TCatalogueCall call(*fSocketConnection, Op::SearchesRead);
  return call.Run({Variant(granteeID)}).FirstData();
}

void TClientSession::SearchAdd(const std::string& searchID, IParameters* attributes, TStream* definition) {
  PostSearch(*fSocketConnection, Op::SearchAdd, searchID, attributes, definition);
}

void TClientSession::SearchEdit(const std::string& searchID, IParameters* attributes, TStream* definition) {
  PostSearch(*fSocketConnection, Op::SearchEdit, searchID, attributes, definition);
}

void TClientSession::SearchDelete(const std::string& searchID) {
  TCatalogueCall(*fSocketConnection, Op::SearchDelete).Run({Variant(searchID)});
}

// The server keeps the definition compressed (zlib); the caller's stream gets it inflated
// and is set to its start. An empty definition leaves the stream as it was.
void TClientSession::SearchGetDefinition(const std::string& searchID, TStream* definition) {
  if (!definition) throw EArgumentException("SearchGetDefinition: no stream is given for the definition");
  TCatalogueCall call(*fSocketConnection, Op::SearchGetDefinition);
  call.Run({Variant(searchID)});
  TMemoryStream packed;
  TVarUtils::VariantToStream(call.Result("DEFINITION"), &packed);
  if (packed.Size() == 0) return;
  packed.SetPosition(0);
  DecompressStream(&packed, definition, kMaxSearchDefinitionSize);
}

void TClientSession::SearchSetDefinition(const std::string& searchID, TStream* definition) {
  TCatalogueCall(*fSocketConnection, Op::SearchSetDefinition).Run({Variant(searchID), BytesParam(definition)});
}

// ---- Settings ------------------------------------------------------------------------------------

void TClientSession::SettingsUpdate(const std::string& name, const Variant& value) {
  TCatalogueCall(*fSocketConnection, Op::SettingsUpdate)
      .Run({Variant(name), Variant(TVarUtils::VariantToString(value))});
}

void TClientSession::SettingsDelete(const std::string& name) {
  TCatalogueCall(*fSocketConnection, Op::SettingsDelete).Run({Variant(name)});
}

RefPtr<IData> TClientSession::SettingsRead() {
  TCatalogueCall call(*fSocketConnection, Op::SettingsRead);
  return call.Run({}).FirstData();
}

}  // namespace velmoran
