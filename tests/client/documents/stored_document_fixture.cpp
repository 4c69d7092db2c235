/*
 * Builds the same document twice, as a row on the test server and as a client record filled by
 * hand, so no read is needed to get it. The session comes first, then the class made for it, then
 * the record made from both. ID, VER, STATUS, MAJOR and MINOR must agree on the two sides.
 */
#include "client/documents/stored_document_fixture.h"

#include "client/records/classes/data_class.h"

namespace velmoran::test {

StoredDocumentFixture::StoredDocumentFixture(uint32_t classFlags) {
  // Drops the base fixture's class before the session it was made with is replaced.
  appClass = nullptr;
  // The session's logged user is its own: the test server's login is not the session's.
  session =
      velmoran::testing::NewDocumentSession(RefPtr<ISession>(served.session.get()), "5E55100000000000000000000000000A");
  appClass = NewAppClass(classFlags);
  TClassDefinition definition;
  definition.Assign(appClass->GetDefinition());
  TClassFields& fields = *definition.Fields();
  for (const char* name : {"VER", "VERC", "WVER", "WVERC"}) AddDataField(fields, name, dtFixString, 32);
  for (const char* name : {"VERD", "WVERD"}) AddDataField(fields, name, dtDateTime);
  for (const char* name : {"MAJOR", "MINOR"}) AddDataField(fields, name, dtInteger);
  // Runs once all eight version fields are in, so that the attributes cover them too.
  fields.CalcDefaultFieldAttributes();
  appClass->SetDefinition(&definition);
  using testserver::TestServer;
  served.server.PutRecord("SYS$APP", {{"ID", TestServer::Quote(kDocument)},
                                      {"VER", TestServer::Quote(kVersion)},
                                      {"STATUS", "0"},
                                      {"MAJOR", "1"},
                                      {"MINOR", "0"}});
  document = New<TDataRecord>(&Records(), appClass.get(), nullptr);
  // Looks fields up by name, so the extended definition must already be set.
  const auto set = [&](const char* field, const Variant& value) {
    document->InternalSetValueByIndex(document->IndexOfField(field), value, false);
  };
  set("ID", Variant(kDocument));
  set("NAME", Variant("Contracts"));
  set("TYP", Variant("A"));
  set("VER", Variant(kVersion));
  set("STATUS", Variant(int32_t{0}));
  set("MAJOR", Variant(int32_t{1}));
  set("MINOR", Variant(int32_t{0}));
  // The values set above count as stored, not as pending edits.
  document->SetModified(false);
  document->SetDisableSecurity(true);
}

}  // namespace velmoran::test
