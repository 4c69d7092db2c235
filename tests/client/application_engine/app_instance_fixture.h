// The fixture of the application instance tests: the script classes `__app`, `__apps` and
// Command as the script interface registers them (over stand-ins of the record classes),
// application records whose document files are doubles below their cache folders, and
// top-most views that record how they are asked to close.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app_engine_fixture.h"
#include "client/application/app/application.h"
#include "client/application/ui/ui_view.h"
#include "client/records/contracts/document_files_interface.h"

namespace velmoran::testing {

// A document file of a record: its local copy lies in the record's files cache folder.
class TTestDocumentFile : public TInterfacedObject, public virtual IDocumentFile {
public:
  TTestDocumentFile(std::string name, std::string localPath, std::vector<std::string>* retrieved)
      : fName(std::move(name)), fLocalPath(std::move(localPath)), fRetrieved(retrieved) {}
  TObject* _obj() noexcept override { return this; }
  std::string FileName() override { return fName; }
  std::string LocalPath() override { return fLocalPath; }
  bool IsFolder() override { return false; }
  void Retrieve(bool, const std::string&) override { fRetrieved->push_back(fName); }
  RefPtr<IDocumentFiles> Children() override { return children; }

  RefPtr<IDocumentFiles> children;  // the rows of a folder row

private:
  std::string fName, fLocalPath;
  std::vector<std::string>* fRetrieved;  // not owned
};

// The top-level file list of a record: the files put into items.
class TTestDocumentFiles : public TInterfacedObject, public virtual IDocumentFiles {
public:
  TObject* _obj() noexcept override { return this; }
  int32_t Count() override { return static_cast<int32_t>(items.size()); }
  RefPtr<IDocumentFile> FileAt(int32_t index) override { return items.at(static_cast<size_t>(index)); }

  std::vector<RefPtr<IDocumentFile>> items;
};

// A top-most view double. Asked to close, it notes its name in the shared log and, as its
// mode says, reports closing at once, later (Report) or never. It lists itself on its
// application while it lives and may take itself off while it is asked.
class TTestView : public TUIView {
public:
  enum class TMode { closesAtOnce, closesLater, neverCloses, leavesWhenAsked };

  TTestView(TApplication* app, std::string name, std::vector<std::string>* log, TMode mode);
  ~TTestView() override;

  bool Close(const Variant& result, TUIViewClosedCallback onClosed, TUIViewRefusedCallback onRefused) override;
  void ReleaseUI() override { ++released; }
  bool IsVisible() override { return visible; }
  // Reports the pending close (closesLater).
  void Report();

  int32_t released = 0;
  bool visible = true;

private:
  TApplication* fApp;  // not owned
  std::string fName;
  std::vector<std::string>* fLog;  // not owned
  TMode fMode;
  TUIViewClosedCallback fPending;
};

class AppInstanceTest : public AppEngineTest {
protected:
  void SetUp() override;
  void TearDown() override;

  // A record-form application of "SYS$APP" with NAME and TYP whose document files are the
  // given names (none: the record has no files); its rights are not checked.
  RefPtr<TApplication> Record(const std::string& name, const std::string& type = "A",
                              const std::vector<std::string>& files = {"index.mjs"});
  // Writes the module of the application and launches an instance of it from a record.
  RefPtr<TApplication> Launch(const std::string& name, const std::string& module);
  // The script-form application that a script constructs with the expression. Until it runs,
  // its script instance is weak: an expression that does not store it lets the collector take
  // it, and the instance wraps again as a plain application.
  RefPtr<TApplication> Construct(const std::string& expression);
  // The named script function (evaluated from the source) as a handler.
  RefPtr<Tv8Object> Handler(const std::string& source);
  // What the script expression gives as text, or "Error: <message>" when it throws.
  std::string Outcome(const std::string& expression);

  // The files that records retrieved, in order.
  std::vector<std::string> retrieved;
  // The texts the context's errors and reports carried, as the session heard them.
  std::vector<std::string> ReportTexts();

private:
  // The application, its handlers taken away when the test ends (before its context goes).
  RefPtr<TApplication> Kept(RefPtr<TApplication> app);

  std::map<std::string, std::vector<std::string>> fFiles;  // NAME -> file names
  std::vector<RefPtr<TApplication>> fApps;                  // Kept
};

// Collects what the callbacks of an asynchronous call were told.
struct TOutcome {
  std::vector<std::string> values;  // each success value as text ("<none>" for none)
  std::vector<std::string> errors;  // each error message

  TSuccessCallback<Variant> Value();
  TSuccessCallback<bool> Flag();
  TSuccessCallbackNoValue Done();
  TErrorCallback Error();
  bool Reported() const { return !values.empty() || !errors.empty(); }
};

}  // namespace velmoran::testing
