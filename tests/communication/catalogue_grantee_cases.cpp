// Catalogue rows: saved searches, grantees, rights on objects, remarks, settings,
// statistics and messages.
#include "common/base/format.h"
#include "common/model/data.h"
#include "common/model/parameters.h"
#include "common/model/record_lock_info.h"
#include "common/model/server_message.h"
#include "common/model/user_statistics.h"
#include "common/services/stream_helper.h"
#include "communication/catalogue_cases.h"
#include "communication/served_session.h"
#include "support/fake_data_class.h"

namespace velmoran::test {

namespace {

using enum TCatalogueOp;
using testserver::TestServer;

// Each lambda makes one session call and returns "done", a record count or a short text built from
// what came back. A search definition appears in two forms: it is sent as the plain bytes of its
// text, but served compressed to the row that reads it, where the session has to inflate it. Only
// the remark rows use the transaction and expect tid 42; the others expect 0. Rows that read a
// named result out of the response also declare it mandatory, while those that count records take
// them from a data frame.
std::string Row() { return DataFrame({"ID"}, {"G1"}); }
RefPtr<IDataClass> Orders() { return RefPtr<IDataClass>(New<TFakeDataClass>("ORDERS")); }
RefPtr<TParameters> Fields() {
  RefPtr<TParameters> p(New<TParameters>());
  p->Add("NAME", Variant("open orders"));
  return p;
}
// The data must not be null. Each row that counts serves one frame of one record, hence the "1"
// they all expect.
std::string Count(const RefPtr<IData>& data) { return std::to_string(data->GetRecordsCount()); }
std::string Done() { return "done"; }

// The JSON of a bytes value as the serializer writes it.
std::string BytesJson(const std::string& hex) { return R"({"kind":"array","type":"byte","value":")" + hex + "\"}"; }
// Must be changed together with the digits below: rows send this text and expect those digits, two
// for each of its 9 bytes, 18 in all.
const std::string kDefinition = "[{\"q\":1}]";
// "[{"q":1}]" as upper-case hexadecimal digits.
const std::string kDefinitionHex = "5B7B2271223A317D5D";

// The definition compressed as the server keeps it, as a "DEFINITION" result.
std::string CompressedDefinition() {
  // The response is compressed when the rows are built instead of being stored as fixed bytes, so
  // the test does not depend on the exact output of the compressor.
  TMemoryStream plain(kDefinition);
  TSmartPointer<TMemoryStream> packed = CompressStream(&plain);
  std::string hex;
  // The cast matters where char is signed: a byte such as 0x9C would otherwise be widened to a
  // negative number. The width of 2 asks for a leading zero, so that 0x0A takes two digits like
  // every other byte.
  for (char c : packed->View()) hex += IntToHex(static_cast<unsigned char>(c), 2);
  return TestServer::Result("DEFINITION", BytesJson(hex));
}

// Add and edit take the same eleven arguments, so a pointer to the chosen member function lets
// both rows share one argument list and one list of expected parameters. A new argument has to be
// added in both places.
void Grantee(TClientSession& s, bool edit) {
  auto call = edit ? &TClientSession::GranteeEdit : &TClientSession::GranteeAdd;
  (s.*call)("U2", "bob", "Bob", "cn=bob", true, 2, "A group", "Clerk", "Mr", "bob@example.org", 30);
}

// Listed in the order of the arguments in Grantee, which is also the order expected in the
// request.
const std::vector<std::string> kGranteeParams = {
    "ID=\"U2\"",          "NAME=\"bob\"",        "LABEL=\"Bob\"", "DSDN=\"cn=bob\"",
    "ENABLED=true",       "TYP=2",               "DESCRIPTION=\"A group\"", "OCCUPATION=\"Clerk\"",
    "TITLE=\"Mr\"",       "EMAIL=\"bob@example.org\"", "LOCKPER=30"};

}  // namespace

// Two rows share the path "/grantee/read": without a type the request carries no parameter, and
// with int16_t(1) it carries TYP=1. The rights row puts its answer in brackets, so that an empty
// text is visible as "[]".
std::vector<TCatalogueCase> GranteeCases() {
  return {
      // ---- Saved searches
      {SearchesRead, "searches read", [](TCatalogueEnv& e) { return Count(e.session.SearchesRead("U1")); },
       "/search/read", 0, {"GRANTEE=\"U1\""}, {}, "", {Row()}, "1"},
      {SearchAdd, "search add",
       [](TCatalogueEnv& e) {
         // The definition goes out uncompressed, as the hexadecimal digits of its bytes. The same
         // digits are expected when it is edited or set.
         TMemoryStream definition(kDefinition);
         e.session.SearchAdd("Q1", Fields().get(), &definition);
         return Done();
       },
       "/search/add", 0, {"ID=\"Q1\"", "fields=<object>", "DEFINITION=" + BytesJson(kDefinitionHex)}, {}, "", {},
       "done"},
      {SearchEdit, "search edit",
       [](TCatalogueEnv& e) {
         TMemoryStream definition(kDefinition);
         // Sending from the current position would drop the first three bytes, and the digits
         // would begin with 71 instead of 5B.
         definition.SetPosition(3);  // sent from its start all the same
         e.session.SearchEdit("Q1", Fields().get(), &definition);
         return Done();
       },
       "/search/edit", 0, {"ID=\"Q1\"", "fields=<object>", "DEFINITION=" + BytesJson(kDefinitionHex)}, {}, "", {},
       "done"},
      {SearchDelete, "search delete",
       [](TCatalogueEnv& e) {
         e.session.SearchDelete("Q1");
         return Done();
       },
       "/search/delete", 0, {"ID=\"Q1\""}, {}, "", {}, "done"},
      {SearchGetDefinition, "search definition inflated",
       [](TCatalogueEnv& e) {
         // The stream starts with content that must survive a response without DEFINITION. It is
         // shared with the watch below, which may describe it after this lambda has ended.
         auto definition = std::make_shared<TMemoryStream>(std::string_view("kept"));
         e.Watch([definition] { return definition->ToString(); });
         e.session.SearchGetDefinition("Q1", definition.get());
         // The position is taken in a statement of its own because ReadRest moves it. The expected
         // "0 " shows that the session leaves the stream at its start, ready to be read by the
         // caller.
         const std::string position = std::to_string(definition->Position());
         return position + " " + definition->ReadRest();
       },
       "/search/definition/get", 0, {"ID=\"Q1\""}, {}, CompressedDefinition(), {}, "0 " + kDefinition, "DEFINITION",
       ""},
      {SearchSetDefinition, "search definition set",
       [](TCatalogueEnv& e) {
         TMemoryStream definition(kDefinition);
         e.session.SearchSetDefinition("Q1", &definition);
         return Done();
       },
       "/search/definition/set", 0, {"ID=\"Q1\"", "DEFINITION=" + BytesJson(kDefinitionHex)}, {}, "", {}, "done"},
      // ---- Grantees
      {GranteesRead, "grantees read", [](TCatalogueEnv& e) { return Count(e.session.GranteesRead()); },
       "/grantee/read", 0, {}, {}, "", {Row()}, "1"},
      {GranteesReadOfType, "grantees read of a type",
       [](TCatalogueEnv& e) { return Count(e.session.GranteesRead(int16_t(1))); }, "/grantee/read", 0, {"TYP=1"},
       {}, "", {Row()}, "1"},
      {GranteeAdd, "grantee add",
       [](TCatalogueEnv& e) {
         Grantee(e.session, false);
         return Done();
       },
       "/grantee/add", 0, kGranteeParams, {}, "", {}, "done"},
      {GranteeEdit, "grantee edit",
       [](TCatalogueEnv& e) {
         Grantee(e.session, true);
         return Done();
       },
       "/grantee/edit", 0, kGranteeParams, {}, "", {}, "done"},
      {GranteeDelete, "grantee delete",
       [](TCatalogueEnv& e) {
         e.session.GranteeDelete("U2");
         return Done();
       },
       "/grantee/delete", 0, {"ID=\"U2\""}, {}, "", {}, "done"},
      {GranteeMembersRead, "members read",
       [](TCatalogueEnv& e) { return Count(e.session.GranteeMembersRead("U2", "cn=bob")); }, "/grantee/members", 0,
       {"ID=\"U2\"", "DSDN=\"cn=bob\""}, {}, "", {Row()}, "1"},
      {GranteeMemberOfRead, "member of read",
       [](TCatalogueEnv& e) { return Count(e.session.GranteeMemberOfRead("U2", "cn=bob")); }, "/grantee/memberof", 0,
       {"ID=\"U2\"", "DSDN=\"cn=bob\""}, {}, "", {Row()}, "1"},
      {GranteeRelationAdd, "relation add",
       [](TCatalogueEnv& e) {
         e.session.GranteeRelationAdd("U2", "G1");
         return Done();
       },
       "/grantee/relation/add", 0, {"GRANTEE=\"U2\"", "GRANTEE_PARENT=\"G1\""}, {}, "", {}, "done"},
      {GranteeRelationDelete, "relation delete",
       [](TCatalogueEnv& e) {
         e.session.GranteeRelationDelete("U2", "G1");
         return Done();
       },
       "/grantee/relation/delete", 0, {"GRANTEE=\"U2\"", "GRANTEE_PARENT=\"G1\""}, {}, "", {}, "done"},
      {GranteeChangePassword, "password change",
       [](TCatalogueEnv& e) {
         // The new password comes before the old one, in the call as in the request. Both texts
         // must arrive just as they were passed in.
         e.session.GranteeChangePassword("U2", "NEWENC", "OLDENC");
         return Done();
       },
       "/grantee/password/change", 0, {"ID=\"U2\"", "PWD=\"NEWENC\"", "OLD_PWD=\"OLDENC\""}, {}, "", {}, "done"},
      {GranteeResetPassword, "password reset",
       [](TCatalogueEnv& e) {
         e.session.GranteeResetPassword("U2", "NEWENC");
         return Done();
       },
       "/grantee/password/reset", 0, {"ID=\"U2\"", "PWD=\"NEWENC\""}, {}, "", {}, "done"},
      {GranteeChangeLanguage, "language change",
       [](TCatalogueEnv& e) {
         e.session.GranteeChangeLanguage("U2", "de");
         return Done();
       },
       "/grantee/language/change", 0, {"ID=\"U2\"", "LANG=\"de\""}, {}, "", {}, "done"},
      // ---- Rights on objects
      {RightsOnObjectRead, "rights read, empty",
       [](TCatalogueEnv& e) { return "[" + e.session.RightsOnObjectRead(Orders().get(), "R1") + "]"; }, "/right/read",
       0, {"CLASS=\"ORDERS\"", "ID=\"R1\""}, {}, TestServer::Result("RIGHS", "\"\""), {}, "[]", "RIGHS", ""},
      {RightsOnObjectGrant, "rights grant",
       [](TCatalogueEnv& e) {
         e.session.RightsOnObjectGrant(Orders().get(), "R1", "U2", "rw");
         return Done();
       },
       "/right/grant", 0, {"CLASS=\"ORDERS\"", "ID=\"R1\"", "GRANTEE=\"U2\"", "ACL=\"rw\""}, {}, "", {}, "done"},
      {RightsOnObjectRevoke, "rights revoke",
       [](TCatalogueEnv& e) {
         e.session.RightsOnObjectRevoke(Orders().get(), "R1", "U2", "w");
         return Done();
       },
       "/right/revoke", 0, {"CLASS=\"ORDERS\"", "ID=\"R1\"", "GRANTEE=\"U2\"", "ACL=\"w\""}, {}, "", {}, "done"},
      // ---- Remarks
      {RemarkAdd, "remark add",
       [](TCatalogueEnv& e) {
         // The date is a count of days from 30 December 1899, so 0.5 is noon on that very day. It
         // must be sent as a typed date value with milliseconds and a trailing Z.
         e.session.RemarkAdd(e.transaction, Orders().get(), "R1", 0.5, "call back");
         return Done();
       },
       "/record/remark/add", 42,
       {"CLS=\"ORDERS\"", "ID=\"R1\"", R"(DAT={"type":"date","value":"1899-12-30T12:00:00.000Z"})",
        "NOTE=\"call back\""},
       {}, "", {}, "done"},
      {RemarkDelete, "remark delete",
       [](TCatalogueEnv& e) {
         // The request names the remark by class, record and date alone, so the date has to be
         // written exactly as in the add row.
         e.session.RemarkDelete(e.transaction, Orders().get(), "R1", 0.5);
         return Done();
       },
       "/record/remark/delete", 42,
       {"CLS=\"ORDERS\"", "ID=\"R1\"", R"(DAT={"type":"date","value":"1899-12-30T12:00:00.000Z"})"}, {}, "", {},
       "done"},
      {RemarksRead, "remarks read without a storage",
       [](TCatalogueEnv& e) { return Count(e.session.RemarksRead(e.transaction, Orders().get(), nullptr, "R1")); },
       "/record/remark/read", 42, {"CLS=\"ORDERS\"", "ID=\"R1\""}, {}, "", {Row()}, "1"},
      // ---- Settings, statistics and messages
      {SettingsUpdate, "setting update",
       [](TCatalogueEnv& e) {
         // The number is sent as text: the expected VAL is "25" in quotes although the variant
         // holds an integer.
         e.session.SettingsUpdate("MAIL_HOST", Variant(int32_t(25)));
         return Done();
       },
       "/settings/update", 0, {"NAME=\"MAIL_HOST\"", "VAL=\"25\""}, {}, "", {}, "done"},
      {SettingsDelete, "setting delete",
       [](TCatalogueEnv& e) {
         e.session.SettingsDelete("MAIL_HOST");
         return Done();
       },
       "/settings/delete", 0, {"NAME=\"MAIL_HOST\""}, {}, "", {}, "done"},
      {SettingsRead, "settings read", [](TCatalogueEnv& e) { return Count(e.session.SettingsRead()); },
       "/settings/read", 0, {}, {}, "", {Row()}, "1"},
      {GetLockedRecords, "locked records",
       [](TCatalogueEnv& e) {
         // The list arrives as a JSON string inside the results. Get(0) relies on the one entry
         // that the row serves, and its id shows that the entry was really read.
         RefPtr<IRecordLockInfos> locks = e.session.GetLockedRecords();
         return std::to_string(locks->Count()) + " " + locks->Get(0)->GetID();
       },
       "/stats/lockedrecords", 0, {}, {}, TestServer::Result("lockedRecords", TestServer::Quote(R"([{"ID":"R7"}])")),
       {}, "1 R7", "lockedRecords", ""},
      {GetLoggedUsers, "logged users",
       [](TCatalogueEnv& e) {
         // Two users are served, so the text checks the count and also that the order of the
         // response is kept: the first must be anna.
         RefPtr<ILoggedUsers> users = e.session.GetLoggedUsers();
         return std::to_string(users->Count()) + " " + users->Get(0)->GetUserName();
       },
       "/stats/loggedusers", 0, {}, {},
       TestServer::Result("loggedUsers", TestServer::Quote(R"([{"userName":"anna"},{"userName":"bob"}])")), {},
       "2 anna", "loggedUsers", ""},
      {PostServerMessage, "message to a session above 2^31",
       [](TCatalogueEnv& e) {
         // The message travels as its JSON text.
         RefPtr<TServerMessage> message = New<TServerMessage>(7u, "Hello");
         // The session id does not fit into 32 bits: cut down to them, 5000000000 would become
         // 705032704. The expected parameter therefore fails if the id is narrowed anywhere on its
         // way into the request.
         e.session.PostServerMessage(int64_t(5000000000), "bob", "PC2", message.get(), true);
         return Done();
       },
       "/message", 0,
       {"session=5000000000", "user=\"bob\"", "host=\"PC2\"", R"(message="{\"_type\":7,\"_message\":\"Hello\"}")",
        "propagated=true"},
       {}, "", {}, "done"},
  };
}

}  // namespace velmoran::test
