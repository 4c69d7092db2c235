// A stored document over the test server: the application class with the version fields,
// one record of it on the server (version 1.0, not checked out) and the same record in the
// client, for a session whose logged user is its own (the test server's login is not the
// session's).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/documents/document_files.h"
#include "client/documents/documents_fixture.h"
#include "support/class_model_helpers.h"
#include "support/fake_data_class.h"
#include "testserver/version_store.h"

namespace velmoran::test {

inline constexpr const char kDocument[] = "5000000000000000000000000000D0C1";
inline constexpr const char kOld[] = "000000000000000000000000000000AA";
inline constexpr const char kOldLwt[] = "2025-11-30T08:00:00.000Z";

// The application class with the version fields, and a stored document of it on the server.
struct StoredDocumentFixture : DocumentsFixture {
  StoredDocumentFixture() {
    appClass = nullptr;
    // The session's logged user is its own: the test server's login is not the session's.
    session = velmoran::testing::NewDocumentSession(RefPtr<ISession>(served.session.get()),
                                                    "5E55100000000000000000000000000A");
    appClass = NewAppClass(DataClassFlag(dcfDocument));
    TClassDefinition definition;
    definition.Assign(appClass->GetDefinition());
    TClassFields& fields = *definition.Fields();
    for (const char* name : {"VER", "VERC", "WVER", "WVERC"}) AddDataField(fields, name, dtFixString, 32);
    for (const char* name : {"VERD", "WVERD"}) AddDataField(fields, name, dtDateTime);
    for (const char* name : {"MAJOR", "MINOR"}) AddDataField(fields, name, dtInteger);
    fields.CalcDefaultFieldAttributes();
    appClass->SetDefinition(&definition);
    using testserver::TestServer;
    served.server.PutRecord("SYS$APP", {{"ID", TestServer::Quote(kDocument)},
                                        {"VER", TestServer::Quote(kVersion)},
                                        {"STATUS", "0"},
                                        {"MAJOR", "1"},
                                        {"MINOR", "0"}});
    document = New<TDataRecord>(&Records(), appClass.get(), nullptr);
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
    document->SetModified(false);
    document->SetDisableSecurity(true);
  }
  // Keeps an older version 0.9 of the file with its own content and time.
  void PutOldVersion(const std::string& id, const std::string& name, const std::string& content) {
    using testserver::TestServer;
    testserver::StoredFile stored;
    stored.cls = "SYS$APP";
    stored.fileName = name;
    stored.bytes = content;
    served.server.ArchiveVersionFiles(
        kOld, {{{"ID", TestServer::Quote(id)},
                {"NAME", TestServer::Quote(name)},
                {"VER", TestServer::Quote(kOld)},
                {"ARCHID", TestServer::Quote(served.server.PutDocumentFile(stored))},
                {"FLAG", "0"},
                {"FSIZE", std::to_string(content.size())},
                {"FHASH", TestServer::Quote(Sha256Hex(content))},
                {"LWT", R"({"type":"date","value":")" + std::string(kOldLwt) + "\"}"}}});
    served.server.PutRecord(testserver::kVersionClass, {{"ID", TestServer::Quote(kOld)},
                                                        {"VER", TestServer::Quote(kOld)},
                                                        {"DOC", TestServer::Quote(kDocument)},
                                                        {"MAJOR", "0"},
                                                        {"MINOR", "9"}});
  }
  TDocumentFiles* Files() { return dynamic_cast<TDocumentFiles*>(document->Files().get()); }
  std::vector<std::string> VersionRequests() const {
    std::vector<std::string> paths;
    for (const testserver::RequestRecord& r : served.Requests())
      if (r.path == "/document/checkout" || r.path == "/document/checkin" || r.path == "/document/edit" ||
          r.path == "/document/undocheckout")
        paths.push_back(r.path);
    return paths;
  }
  RefPtr<TDataRecord> document;
};

}  // namespace velmoran::test
