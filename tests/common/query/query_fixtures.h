// Fixtures of the query tests: data classes with the flags a query looks at, a session
// whose logged user has a chosen id, and a query whose execution records what it would
// send instead of reaching a server.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/contracts/fakes/fake_session.h"
#include "common/query/query.h"
#include "support/class_model_helpers.h"
#include "support/fake_data_class.h"

namespace velmoran::test {

class TQueryClass : public TFakeDataClass {
public:
  using TFakeDataClass::TFakeDataClass;
  bool HasSecurity() override { return Security; }
  bool IsCustomClass() override { return Custom; }
  bool IsMemoryClass() override { return Memory; }
  bool Security = false;
  bool Custom = false;
  bool Memory = false;
};

inline RefPtr<TQueryClass> MakeClass(const std::string& name, IDataClass* base = nullptr,
                                     const std::vector<std::string>& fields = {}) {
  RefPtr<TQueryClass> c(New<TQueryClass>(name, name + " label", base));
  // Fields carry their class as source, as definitions from the server do.
  for (const std::string& f : fields) AddDataField(*c->GetDefinition()->Fields(), f, dtVarString, 20, f)->SetSource(name);
  return c;
}

inline RefPtr<fakes::TFakeSession> MakeSession(const std::string& granteeID) {
  RefPtr<fakes::TFakeSession> session(New<fakes::TFakeSession>());
  TSessionGranteeInfo info;
  info.ID = granteeID;
  session->SetGranteeInfo(info);
  return session;
}

// Records the request and the query text each execution operation would send.
class TRecordingQuery : public TQuery {
public:
  using TQuery::TQuery;
  TQueryDataArray ReadDataMany() override { return Record("select"), TQueryDataArray{}; }
  RefPtr<IData> ReadData() override { return Record("select"), nullptr; }
  void InsertData() override { Record("insert"); }
  void UpdateData() override { Record("update"); }
  void DeleteData() override { Record("delete"); }
  TSQLs ReadSQLs() override { return Record("sqls"), TSQLs{}; }
  bool Exists() override { return Record("exists"), false; }

  bool FailNext = false;
  std::vector<std::pair<std::string, std::string>> Sent;  // request, query text

private:
  void Record(const std::string& request) {
    if (std::exchange(FailNext, false)) throw Exception("server refused " + request);
    Sent.emplace_back(request, ToString());
  }
};

}  // namespace velmoran::test
