// What the application tests share: a session over a recording communication session
// (every read is noted and answered from a queue), the application class "SYS$APP" with
// the test server's definition, an icon list, a cache root of the test's own, and stored
// application records made in one call.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/application/app/application.h"
#include "client/application/app/applications.h"
#include "client/binding/engine/v8_engine.h"
#include "client/records/classes/data_class.h"
#include "client/records/classes/data_classes.h"
#include "client/records/contracts/record_session.h"
#include "client/session/lists/icon_interface.h"
#include "client/session/recording_session.h"
#include "client/session/roles/caches_and_settings.h"
#include "client/session/roles/login_state.h"
#include "client/session/roles/script_host.h"
#include "client/session/roles/session_roles.h"
#include "common/model/class_definition.h"
#include "common/services/environment.h"
#include "support/class_model_helpers.h"
#include "support/owned_session.h"
#include "support/scoped_cache_root.h"
#include "support/temp_env.h"
#include "support/test_icons.h"
#include "support/test_localization.h"
#include "testserver/fixture_loader.h"

namespace velmoran::test {

// Reads are noted as the recording session notes them and answered from Answers (none
// left: no data).
class TAppRecordingSession : public TRecordingSession {
public:
  std::deque<TDataArray> Answers;
  TDataArray RecordsRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage, bool searchArchive,
                         ICondition* condition, ISorting* sorting, int32_t maxRecords, bool checkSecurity) override {
    TRecordingSession::RecordsRead(transaction, dataClass, storage, searchArchive, condition, sorting, maxRecords,
                                   checkSecurity);
    if (Answers.empty()) return {};
    TDataArray next = Answers.front();
    Answers.pop_front();
    return next;
  }
};

class TAppTestSession;  // app_test_session.h

// The session of the tests as they reach it: the session's roles (TSessionRoles) and the
// fixture's knobs. The session itself, TAppTestSession (app_test_session.h), implements it; a
// test includes that header only when the session is its subject.
class TAppTestRoles : public virtual TSessionRoles {
public:
  // What the session's records take from the program (the document files among them).
  virtual TRecordSessionOptions& Options() noexcept = 0;
  // Logs the session out (its lists and caches go).
  virtual void Logout() noexcept = 0;
  // What the session's GetDataClasses and GetIcons answer.
  TDataClasses* Classes = nullptr;  // not owned
  RefPtr<IIconList> Icons;

protected:
  TAppTestRoles() = default;
  ~TAppTestRoles() = default;
};

inline const std::vector<std::string> kAppFields = {"ID", "NAME", "TYP", "LABEL", "BASE", "PARENT"};

struct AppFixture {
  // flags: the class's FLAGS (kDocumentClass: its records have files).
  explicit AppFixture(int32_t flags = 0);
  ~AppFixture();

  // A stored "SYS$APP" class with the test server's definition.
  template <class C = TDataClass>
  RefPtr<C> NewAppClass(int32_t flags) {
    RefPtr<C> c = New<C>(&session->RecordGateway(), session->RecordGateway().GetChickenEggDataClass(), nullptr);
    const auto set = [&](const char* field, const Variant& value) {
      c->InternalSetValueByIndex(c->IndexOfField(field), value, false);
    };
    set("ID", Variant(std::string(31, '0') + "2"));
    set("NAME", Variant("SYS$APP"));
    set("JSNAME", Variant("Application"));
    set("LABEL", Variant("Application"));
    set("FLAGS", Variant(flags));
    c->SetModified(false);
    TClassDefinition definition;
    definition.FromString(
        velmoran::testing::ReadFileText(testserver::BundledFixtures() + "/classes/SYS$APP/class.xml"));
    // The columns the server keeps for every record.
    TClassFields& fields = *definition.Fields();
    for (const char* system : {"ID", "CLS", "STATUS", "CUSR", "OUSR", "MUSR"}) AddDataField(fields, system, dtFixString);
    for (const char* date : {"CDAT", "MDAT"}) AddDataField(fields, date, dtDateTime);
    fields.CalcDefaultFieldAttributes();
    c->SetDefinition(&definition);
    return c;
  }

  // A stored application record (not in a list) with the ID, NAME and TYP.
  RefPtr<TApplication> Stored(const std::string& id, const std::string& name, const std::string& type = "A") {
    RefPtr<TApplication> app = New<TApplication>(&session->CachesAndSettings(), appClass.get(), nullptr);
    app->InternalSetValueByIndex(app->IndexOfField("ID"), Variant(id), false);
    app->InternalSetValueByIndex(app->IndexOfField("NAME"), Variant(name), false);
    app->InternalSetValueByIndex(app->IndexOfField("TYP"), Variant(type), false);
    app->SetModified(false);
    // Saving needs the rights a logged user would hold.
    app->SetDisableSecurity(true);
    return app;
  }

  std::vector<std::string> Reads() const {
    std::vector<std::string> reads;
    for (const std::string& sent : op->Sent())
      if (sent.rfind("RecordsRead(", 0) == 0) reads.push_back(sent);
    return reads;
  }

  // Another session over the fixture's communication session (no class list), whose reports go
  // to the callback.
  velmoran::testing::TOwnedSession SessionReportingTo(TErrorCallback callback);

  // The applications root of the test, with its final "/".
  std::string Apps() const { return Environment().AppsRootDir(); }

  velmoran::testing::ScopedCacheRoot cacheRoot;
  RefPtr<TAppRecordingSession> op{New<TAppRecordingSession>()};
  std::unique_ptr<TAppTestSession> owned;  // the session (app_fixture.cpp)
  TAppTestRoles* session = nullptr;        // the same, as the tests reach it
  RefPtr<TDataClasses> classes;
  RefPtr<TLocalizedClass> appClass;
};

// The FLAGS of a class whose records have files.
inline constexpr int32_t kDocumentClass = 0x200;

// An ordinary application ID.
inline const std::string kOrdinaryID = "5" + std::string(31, '0');

}  // namespace velmoran::test
