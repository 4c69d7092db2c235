// The saved-search requests of records: the queries are written into, or read from, a
// memory stream that the communication session sends or fills.
#include "client/records/searches/search_queries.h"
#include "client/session/session.h"
#include "platform/stream.h"

namespace velmoran {

namespace {

void Write(TSearchQueries* queries, TMemoryStream& stream) {
  if (queries) queries->SaveToStream(stream);
  stream.SetPosition(0);
}

}  // namespace

void TSession::SearchAdd(const std::string& searchID, IParameters* attributes, TSearchQueries* queries) {
  TMemoryStream definition;
  Write(queries, definition);
  fOp->SearchAdd(searchID, attributes, &definition);
}

void TSession::SearchEdit(const std::string& searchID, IParameters* attributes, TSearchQueries* queries) {
  TMemoryStream definition;
  Write(queries, definition);
  fOp->SearchEdit(searchID, attributes, &definition);
}

void TSession::SearchGetDefinition(const std::string& searchID, TSearchQueries* queries) {
  TMemoryStream definition;
  fOp->SearchGetDefinition(searchID, &definition);
  if (!queries) return;
  definition.SetPosition(0);
  queries->LoadFromStream(definition);  // an empty definition empties the queries
}

void TSession::SearchSetDefinition(const std::string& searchID, TSearchQueries* queries) {
  if (!queries) {
    fOp->SearchSetDefinition(searchID, nullptr);
    return;
  }
  TMemoryStream definition;
  Write(queries, definition);
  fOp->SearchSetDefinition(searchID, &definition);
}

}  // namespace velmoran
