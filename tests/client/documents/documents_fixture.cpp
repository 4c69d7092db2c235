/*
 * Builds the document class and records that the document tests work on, without reading the class
 * from the server. The fixture logs in, then makes one application class from the bundled XML
 * definition; App and TNewDocument create their records on that shared class. App's records end up
 * marked as unmodified, while TNewDocument fills in version fields and takes hold of the file
 * list.
 */
#include "client/documents/documents_fixture.h"

#include "client/records/classes/data_class.h"

namespace velmoran::test {

DocumentsFixture::DocumentsFixture(uint32_t classFlags) {
  served.Login();
  appClass = NewAppClass(classFlags);
}

// The class was created on Records(), so it is let go before the session.
DocumentsFixture::~DocumentsFixture() {
  appClass = nullptr;
  session.reset();
}

RefPtr<TDataClass> DocumentsFixture::NewAppClass(uint32_t flags) {
  RefPtr<TDataClass> c = New<TDataClass>(&Records(), Records().GetChickenEggDataClass(), nullptr);
  // The logged user of the test server is no administrator.
  c->SetDisableSecurity(true);
  const auto set = [&](const char* field, const Variant& value) {
    c->InternalSetValueByIndex(c->IndexOfField(field), value, false);
  };
  set("ID", Variant(std::string(31, '0') + "2"));
  set("NAME", Variant("SYS$APP"));
  set("LABEL", Variant("Application"));
  set("FLAGS", Variant(static_cast<int32_t>(flags)));
  c->SetModified(false);
  TClassDefinition definition;
  definition.FromString(velmoran::testing::ReadFileText(testserver::BundledFixtures() + "/classes/SYS$APP/class.xml"));
  TClassFields& fields = *definition.Fields();
  // The system fields are added before the default attributes are calculated, so that the
  // calculation covers them too.
  for (const char* system : {"ID", "CLS", "STATUS"}) AddDataField(fields, system, dtFixString);
  fields.CalcDefaultFieldAttributes();
  c->SetDefinition(&definition);
  return c;
}

// The ID is "5", thirty zeros and a counter, which makes 32 characters while the counter has one
// digit.
RefPtr<TApplication> DocumentsFixture::App(const std::string& name, const std::string& version) {
  RefPtr<TApplication> app = New<TApplication>(&Caches(), appClass.get(), nullptr);
  const auto set = [&](const char* field, const Variant& value) {
    app->InternalSetValueByIndex(app->IndexOfField(field), value, false);
  };
  set("ID", Variant("5" + std::string(30, '0') + std::to_string(++fApps)));
  set("NAME", Variant(name));
  set("TYP", Variant("A"));
  if (app->IndexOfField("VER") >= 0) set("VER", Variant(version));
  app->SetModified(false);
  app->SetDisableSecurity(true);
  return app;
}

TNewDocument::TNewDocument(DocumentsFixture& f, const std::string& id, const std::string& name) {
  app = New<TApplication>(&f.Caches(), f.appClass.get(), nullptr);
  app->SetDisableSecurity(true);
  app->InternalSetValueByIndex(app->IndexOfField("ID"), Variant(id), false);
  // Without a name, the ID's characters from position 30 on supply one: an ID ending in "01" gives
  // "Demo.01". An ID shorter than 30 characters would throw here.
  app->InternalSetValueByIndex(app->IndexOfField("NAME"), Variant(name.empty() ? "Demo." + id.substr(30) : name),
                               false);
  const auto set = [&](const char* field, const Variant& value) {
    if (app->IndexOfField(field) >= 0) app->InternalSetValueByIndex(app->IndexOfField(field), value, false);
  };
  set("TYP", Variant("A"));
  set("VER", Variant("d0c00000000000000000000000000e01"));
  set("WVER", Variant("d0c00000000000000000000000000e01"));
  set("VERD", Variant::FromDate(NowUTC()));
  set("WVERD", Variant::FromDate(NowUTC()));
  set("MAJOR", Variant(int32_t{1}));
  set("MINOR", Variant(int32_t{0}));
  RefPtr<IDocumentFiles> list = app->Files();
  // A plain pointer: the record keeps the list, so it is valid only as long as app holds the
  // record. It is null when the class has no files.
  files = dynamic_cast<TDocumentFiles*>(list.get());
}

}  // namespace velmoran::test
