// A recording session for the grantee tests: the grantee requests (its own and its op()'s) are
// logged as
// "<request>(<arguments separated by commas>)" in the order they are made, and the reads
// answer from the tables given for them (none: no data). Everything else as
// TFakeRecordSession: the logged user is User, the session has no class list, so grantee
// lists use the bootstrap grantee class.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "common/model/data.h"
#include "support/fake_record_session.h"

namespace velmoran::test {

// A table of texts with the given fields, one row per entry.
inline RefPtr<IData> GranteeRows(const std::vector<std::string>& fields,
                                 const std::vector<std::vector<std::string>>& rows) {
  RefPtr<TData> data(New<TData>());
  for (const auto& field : fields) data->GetFields()->Add(field);
  data->SetRecordsCount(static_cast<int32_t>(rows.size()));
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c)
      data->SetValue(static_cast<int32_t>(r), static_cast<int32_t>(c), Variant(rows[r][c]));
  return RefPtr<IData>(data.get());
}

class TGranteeSessionFake : public TFakeRecordSession {
public:
  std::vector<std::string> Requests;
  // Answers by request and its first argument ("GranteesRead" by the type as text).
  std::map<std::string, RefPtr<IData>> Answers;
  // The next request of that name raises this text after it is logged.
  std::map<std::string, std::string> Refusals;

  TGranteeSessionFake() { SetOp(New<TGranteeRequests>(this)); }

  void GranteeAdd(const TGranteeValues& v) override { Note("GranteeAdd", Values(v)); }
  void GranteeEdit(const TGranteeValues& v) override { Note("GranteeEdit", Values(v)); }
  void GranteeChangePassword(IGrantee* grantee, const std::string& password, const std::string& old) override {
    Note("GranteeChangePassword", {grantee->GetID(), password, old});
  }
  void GranteeResetPassword(IGrantee* grantee, const std::string& password) override {
    Note("GranteeResetPassword", {grantee->GetID(), password});
  }

private:
  static std::vector<std::string> Values(const TGranteeValues& v) {
    return {v.id,
            v.name,
            v.label,
            v.distinguishedName,
            v.enabled ? "true" : "false",
            std::to_string(v.granteeType),
            v.description,
            v.occupation,
            v.title,
            v.email,
            std::to_string(v.lockingPeriod)};
  }
  void Note(const std::string& name, const std::vector<std::string>& args) {
    std::string text = name + "(";
    for (size_t i = 0; i < args.size(); ++i) text += (i ? "," : "") + args[i];
    Requests.push_back(text + ")");
    const auto refusal = Refusals.find(name);
    if (refusal != Refusals.end()) {
      const std::string message = refusal->second;
      Refusals.erase(refusal);
      throw Exception(message);
    }
  }
  RefPtr<IData> Read(const std::string& name, const std::string& key, const std::string& dn) {
    Note(name, name == "GranteesRead" ? std::vector<std::string>{key} : std::vector<std::string>{key, dn});
    const auto it = Answers.find(name + ":" + key);
    return it == Answers.end() ? RefPtr<IData>(New<TData>()) : it->second;
  }

  // The grantee requests of op(), logged by the fake; every grantee (no type) as type 0.
  class TGranteeRequests : public TFakeRecordRequests {
  public:
    explicit TGranteeRequests(TGranteeSessionFake* fake) : TFakeRecordRequests(fake), fFake(fake) {}
    RefPtr<IData> GranteesRead() override { return fFake->Read("GranteesRead", "0", {}); }
    RefPtr<IData> GranteesRead(int16_t type) override { return fFake->Read("GranteesRead", std::to_string(type), {}); }
    void GranteeDelete(const std::string& id) override { fFake->Note("GranteeDelete", {id}); }
    RefPtr<IData> GranteeMembersRead(const std::string& id, const std::string& dn) override {
      return fFake->Read("GranteeMembersRead", id, dn);
    }
    RefPtr<IData> GranteeMemberOfRead(const std::string& id, const std::string& dn) override {
      return fFake->Read("GranteeMemberOfRead", id, dn);
    }
    void GranteeRelationAdd(const std::string& member, const std::string& group) override {
      fFake->Note("GranteeRelationAdd", {member, group});
    }
    void GranteeRelationDelete(const std::string& member, const std::string& group) override {
      fFake->Note("GranteeRelationDelete", {member, group});
    }
    void GranteeChangeLanguage(const std::string& id, const std::string& language) override {
      fFake->Note("GranteeChangeLanguage", {id, language});
    }

  private:
    TGranteeSessionFake* fFake;  // not counted: the fake holds this
  };
};

}  // namespace velmoran::test
