#include "app_instance_fixture.h"

#include <algorithm>

#include "client/application/app/applications.h"
#include "client/application/commands/command.h"
#include "client/binding/engine/script_error.h"
#include "client/marshalling/class_template_of.h"
#include "client/records/list/data_records.h"
#include "client/records/core/data_record.h"
#include "client/script_api/apps/app_js.h"
#include "client/script_api/apps/apps_js.h"
#include "client/script_api/apps/command_js.h"
#include "script_class_rows.h"

namespace velmoran::testing {

namespace {

// A record class whose members come later: its constructor refuses.
template <class T>
T* Refused(Tv8Context*, const std::string& className, void*) {
  throw Exception("Cannot create instance of " + className + " class here.");
}

// The application classes as the script interface registers them, over the record classes
// they extend: constructing a class derived from `__app` makes the script-form application
// of the context's session with the constructed class's name.
[[maybe_unused]] const bool kRegistered = AddAppEngineRegistration([](Tv8Engine* engine) {
  RegisterScriptClassRows(*engine, {"__record", "__records", "__app", "__apps", "Command"});
  // The classes that the start-up scripts generate for "SYS$APP" (named by its JSNAME and
  // that name followed by "s"), through which application records and lists made natively
  // reach scripts.
  engine->AddClass<TApplication>("Application").New<>(&Refused<TApplication>).Inherits(*engine->GetClass("__app"));
  engine->AddClass<TApplications>("Applications")
      .New<>(&Refused<TApplications>)
      .Inherits(*engine->GetClass("__apps"));
});
// The arguments reach `new <App>(args)` as AppArguments, which the arguments tests of this
// executable register.

std::string Text(const Variant& value) {
  if (value.IsEmpty()) return "<none>";
  if (value.IsInterface()) return "<object>";
  return value.AsString();
}

}  // namespace

TTestView::TTestView(TApplication* app, std::string name, std::vector<std::string>* log, TMode mode)
    : TUIView(nullptr, nullptr, nullptr), fApp(app), fName(std::move(name)), fLog(log), fMode(mode) {
  fApp->TopmostViews().push_back(this);
}

TTestView::~TTestView() {
  std::vector<TUIView*>& views = fApp->TopmostViews();
  views.erase(std::remove(views.begin(), views.end(), this), views.end());
}

bool TTestView::Close(const Variant&, TUIViewClosedCallback onClosed, TUIViewRefusedCallback) {
  fLog->push_back(fName);
  switch (fMode) {
    case TMode::closesAtOnce:
      if (onClosed) onClosed();
      break;
    case TMode::closesLater:
      fPending = std::move(onClosed);
      break;
    case TMode::neverCloses:
      break;
    case TMode::leavesWhenAsked: {
      std::vector<TUIView*>& views = fApp->TopmostViews();
      views.erase(std::remove(views.begin(), views.end(), this), views.end());
      if (onClosed) onClosed();
      break;
    }
  }
  return false;
}

void TTestView::Report() {
  if (TUIViewClosedCallback pending = std::move(fPending)) pending();
}

void AppInstanceTest::SetUp() {
  AppEngineTest::SetUp();
  session().Options().DocumentFiles = [this](TDataRecord* record) -> RefPtr<IDocumentFiles> {
    auto* app = dynamic_cast<TApplication*>(record);
    if (!app) return nullptr;
    auto found = fFiles.find(app->GetName());
    if (found == fFiles.end() || found->second.empty()) return nullptr;
    RefPtr<TTestDocumentFiles> files(New<TTestDocumentFiles>());
    for (const std::string& name : found->second) {
      // "folder/name" lies in the row of its folder, made by the first file in it.
      TTestDocumentFiles* list = files.get();
      if (const size_t slash = name.find('/'); slash != std::string::npos) {
        const std::string folder = name.substr(0, slash);
        TTestDocumentFile* row = nullptr;
        for (const RefPtr<IDocumentFile>& item : files->items)
          if (item->FileName() == folder) row = dynamic_cast<TTestDocumentFile*>(item.get());
        if (!row) {
          files->items.emplace_back(New<TTestDocumentFile>(folder, app->FilesCacheDir() + folder, &retrieved));
          row = dynamic_cast<TTestDocumentFile*>(files->items.back().get());
          row->children = RefPtr<IDocumentFiles>(New<TTestDocumentFiles>());
        }
        list = dynamic_cast<TTestDocumentFiles*>(row->children.get());
      }
      list->items.emplace_back(New<TTestDocumentFile>(name, app->FilesCacheDir() + name, &retrieved));
    }
    return RefPtr<IDocumentFiles>(files.get());
  };
}

void AppInstanceTest::TearDown() {
  // Without views a forced close takes the handlers away: they hold script values of the
  // context that goes now.
  for (const RefPtr<TApplication>& app : fApps)
    if (!app->HasTopmostViews()) app->ForceClose();
  fApps.clear();
  session().Options().DocumentFiles = nullptr;
  session().icons = nullptr;
  AppEngineTest::TearDown();
}

RefPtr<TApplication> AppInstanceTest::Record(const std::string& name, const std::string& type,
                                             const std::vector<std::string>& files) {
  RefPtr<TApplication> app(
      New<TApplication>(&session().CachesAndSettings(), AsDataClassInterface(session().AppClass()), nullptr));
  app->SetDisableSecurity(true);
  app->SetName(name);
  app->SetType(type);
  fFiles[name] = files;
  return app;
}

RefPtr<TApplication> AppInstanceTest::Launch(const std::string& name, const std::string& module) {
  WriteAppModule(name, module);
  RefPtr<IApplication> instance = Record(name)->NewAppInstance(nullptr, false);
  return Kept(RefPtr<TApplication>(dynamic_cast<TApplication*>(instance.get())));
}

RefPtr<TApplication> AppInstanceTest::Construct(const std::string& expression) {
  return Kept(Eval<RefPtr<TApplication>>(expression));
}

RefPtr<TApplication> AppInstanceTest::Kept(RefPtr<TApplication> app) {
  if (app) fApps.push_back(app);
  return app;
}

RefPtr<Tv8Object> AppInstanceTest::Handler(const std::string& source) {
  return RefPtr<Tv8Object>(Eval<RefPtr<Tv8Function>>(source).get());
}

std::string AppInstanceTest::Outcome(const std::string& expression) {
  return Eval<std::string>("(() => { try { return String(" + expression +
                           "); } catch (e) { return 'Error: ' + e.message; } })()");
}

std::vector<std::string> AppInstanceTest::ReportTexts() {
  std::vector<std::string> texts;
  for (const auto& report : AppReports()) texts.push_back(report.second);
  return texts;
}

TSuccessCallback<Variant> TOutcome::Value() {
  return [this](const Variant& value) { values.push_back(Text(value)); };
}

TSuccessCallback<bool> TOutcome::Flag() {
  return [this](const bool& value) { values.push_back(value ? "true" : "false"); };
}

TSuccessCallbackNoValue TOutcome::Done() {
  return [this] { values.push_back("<none>"); };
}

TErrorCallback TOutcome::Error() {
  return [this](TErrorData* data) {
    Tv8ErrorData record;
    record.Takeover(data);
    errors.push_back(record.Message());
  };
}

}  // namespace velmoran::testing
