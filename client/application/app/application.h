// TApplication: an application record of the data class "SYS$APP" and, in its script form,
// a running instance of the application's own script class.
//
// Record form (constructed by the application list, CreateRecord or the record-form
// constructor): NAME, TYP, LABEL and the other fields, the rules that protect system
// applications (rename, delete), the local cache folder, the main files, the children and
// the launch operations (NewAppInstance, NewAppInstanceAsync, Commands, Compile).
// Script form (constructed when a script constructs an application class): runnable when
// the class is not "App"; it holds the script handlers of its events and its top-most
// views, runs ("run"), answers commands and closes.
//
// Where the operations live: application.cpp (construction, fields, icon, base, parent,
// children, reporting), application_files.cpp (system applications, cache folder, rename,
// delete guard, main files), application_launch.cpp (launch snippets, NewAppInstance,
// Compile, Run, IDE, Call, Get, commands), application_events.cpp (handlers and the events
// fired by the host), application_close.cpp (the close protocol).
//
// Threads: the thread that owns the session's script engine; nothing here locks.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/application/app/application_arguments.h"
#include "client/application/events/ui_event_args.h"
#include "client/binding/handles/script_handles.h"
#include "client/binding/engine/v8_engine.h"
#include "client/records/core/data_record.h"
#include "client/records/contracts/document_files_interface.h"
#include "client/application/commands/command.h"
#include "client/session/lists/icon_interface.h"
#include "common/base/base_error.h"
#include "common/containers/v8_strong_object_dictionary.h"

namespace velmoran {

class TSessionCachesAndSettings;
class TApplications;
class TAppFolderMoves;
class TUIView;
class Tv8JsViewEvent;

using TApplicationCloseCallback = std::function<void()>;
using TApplicationDontCloseCallback = std::function<void()>;

// {9510dfc8-2714-4e71-bd6f-25f828863fa4}
inline constexpr const char* IID_IApplication = "{9510dfc8-2714-4e71-bd6f-25f828863fa4}";

class IApplication : public virtual IBaseInterface {
public:
  virtual std::string GetName() = 0;
  virtual void SetName(const std::string& value) = 0;
  virtual std::string GetAppClassName() = 0;
  virtual std::string GetLabel() = 0;
  virtual void SetLabel(const std::string& value) = 0;
  virtual std::string GetDescription() = 0;
  virtual void SetDescription(const std::string& value) = 0;
  virtual std::string GetUrl() = 0;
  virtual void SetUrl(const std::string& value) = 0;
  virtual std::string GetCategory() = 0;
  virtual void SetCategory(const std::string& value) = 0;
  virtual RefPtr<IIcon> GetIcon() = 0;
  virtual void SetIcon(IIcon* value) = 0;
  virtual std::string GetIconName() = 0;
  virtual void SetIconName(const std::string& value) = 0;
  virtual int32_t GetFlags() = 0;
  virtual void SetFlags(int32_t value) = 0;
  virtual std::string GetInfo() = 0;
  virtual void SetInfo(const std::string& value) = 0;
  virtual std::string GetBase() = 0;
  virtual void SetBase(const std::string& value) = 0;
  virtual RefPtr<IApplication> GetBaseApp() = 0;
  virtual void SetBaseApp(IApplication* value) = 0;
  virtual RefPtr<IApplication> GetParentApp() = 0;
  virtual void SetParentApp(IApplication* value) = 0;

  virtual RefPtr<IApplication> NewAppInstance(IApplicationArguments* args, bool pauseDebugger) = 0;
  virtual Variant NewAppInstanceAsync(IApplicationArguments* args, bool pauseDebugger) = 0;
  virtual RefPtr<IApplication> IDE() = 0;
  virtual void Run(TSuccessCallback<Variant> onSuccess, TErrorCallback onError) = 0;
  virtual void Compile() = 0;
  virtual void ForceClose() = 0;
  virtual Variant Call(const std::string& name, const std::vector<Variant>& args) = 0;
  virtual Variant Get(const std::string& name) = 0;
  virtual TCommandArray Commands() = 0;
  virtual TCommandArray InstanceCommands() = 0;
  virtual void MakeStrong() = 0;
  virtual void MakeWeak() = 0;
  virtual TApplications* Children() = 0;

  virtual Variant KeyDown(Tv8Object* handler) = 0;
  virtual bool KeyDown(const TKeyEventArg& arg, TSuccessCallback<bool> onSuccess, TErrorCallback onError) = 0;
  virtual Variant Activate(Tv8Object* handler) = 0;
  virtual bool Activate(TUIView* origin, TSuccessCallbackNoValue onSuccess, TErrorCallback onError) = 0;
  virtual Variant Close(Tv8Object* handler) = 0;
  // onError hears of a close handler that failed (the application then stays open).
  virtual bool Close(TApplicationCloseCallback onClose, TApplicationDontCloseCallback onDontClose,
                     TErrorCallback onError = nullptr) = 0;
  virtual Variant Click(Tv8Object* handler) = 0;
  virtual bool Click(const TMouseEventArg& arg, TSuccessCallbackNoValue onSuccess, TErrorCallback onError) = 0;
  virtual Variant DblClick(Tv8Object* handler) = 0;
  virtual bool DblClick(const TMouseEventArg& arg, TSuccessCallbackNoValue onSuccess, TErrorCallback onError) = 0;
  virtual Variant ContextMenu(Tv8Object* handler) = 0;
  virtual TCommandArray ContextMenu(const TMouseEventArg& arg) = 0;
};

class TApplication : public TDataRecord, public virtual IApplication {
public:
  // Record form: the data class given, else the session's "SYS$APP" class; not runnable.
  TApplication(TSessionCachesAndSettings* session, IDataClass* dataClass, IRecordList* records);
  // Script form: runnable exactly when appClassName is not "App"; takes the creation tick
  // (none given: the tick count now) and an empty handler dictionary.
  TApplication(TSessionCachesAndSettings* session, IDataClass* dataClass, const std::string& appClassName,
               std::optional<uint32_t> creationTick = std::nullopt);
  // Releases the user interface of every top-most view still listed (last to first).
  ~TApplication() override;

  TObject* _obj() noexcept override { return this; }
  TSessionCachesAndSettings* Session() const noexcept { return fSession; }

  // --- Record hooks
  RefPtr<TRecord> CreateRecord() override;
  std::string ObjectType() const override { return "APP"; }
  // Accepts only another TApplication.
  void Assign(TRecord* source) override;
  // A system application raises EClientError ("BeforeDelete", -1, esWarning).
  void BeforeDelete(bool& allowDelete, bool& keepDeleted) override;
  // The application's cache folder (AppCacheDir of TYP and NAME).
  std::string CacheDir() override;
  // A saved rename keeps the cache folder where the rename moved it and deletes the folder
  // it put aside; a failed save puts both back.
  void Save() override;
  // A cancelled rename puts the cache folders back.
  void AfterCancel() override;

  // --- Fields
  std::string GetName() override;
  // A system application raises EClientError ("SetName", -1, esWarning); the cache folder
  // moves along to the folder of the new name. A folder standing there already is put
  // aside until the record is saved (then deleted) or cancelled (then put back).
  void SetName(const std::string& value) override;
  std::string GetType();
  void SetType(const std::string& value);
  std::string GetAppClassName() override;
  std::string GetLabel() override;
  void SetLabel(const std::string& value) override;
  std::string GetDescription() override;
  void SetDescription(const std::string& value) override;
  std::string GetUrl() override;
  void SetUrl(const std::string& value) override;
  std::string GetInfo() override;
  void SetInfo(const std::string& value) override;
  int32_t GetFlags() override;
  void SetFlags(int32_t value) override;
  std::string GetCategory() override;
  void SetCategory(const std::string& value) override;
  RefPtr<IIcon> GetIcon() override;
  void SetIcon(IIcon* value) override;
  std::string GetIconName() override;
  void SetIconName(const std::string& value) override;
  std::string GetBase() override;
  void SetBase(const std::string& value) override;
  RefPtr<IApplication> GetBaseApp() override;
  void SetBaseApp(IApplication* value) override;
  RefPtr<IApplication> GetParentApp() override;
  void SetParentApp(IApplication* value) override;

  // --- Record side
  // True for the IDs of system applications (26 zeros, then "80" or anything but "8").
  static bool IsSystemApplicationID(const std::string& id);
  bool IsSystemApplication() const;
  TApplications* Children() override;
  // The top-most views, made on first use; views add and remove themselves.
  std::vector<TUIView*>& TopmostViews();
  bool HasTopmostViews() const noexcept { return _topmostViews != nullptr && !_topmostViews->empty(); }
  // The first of "index.mjs", "index.js", "package.json" among the top-level files; null
  // when none (or the record has no files).
  RefPtr<IDocumentFile> Main();
  RefPtr<IDocumentFile> MainHtml();
  std::string FilesCacheDir() override;
  // The cache folder of an application of that type and name, below the applications
  // root: for "M" "node_modules/" and NAME (its "/" separate folders), else NAME with "."
  // separating folders, each made safe for the file system; ends with "/". Raises
  // EPathConfinement when the name leaves the root or names no folder (an empty name).
  static std::string AppCacheDir(const std::string& type, const std::string& name);

  // --- Reporting: the session's error report with that kind (0 information, 1 warning,
  // 2 error) and call-stack depth.
  void Error(const std::string& text, int32_t kind, int32_t callStackDepth);
  void Info(const std::string& text, int32_t callStackDepth);
  void Warning(const std::string& text, int32_t callStackDepth);
  void Error(const std::string& text, int32_t callStackDepth);

  // --- Instance side (application_launch.cpp)
  bool IsAppInstance() const noexcept { return _isAppInstance; }
  uint32_t InstanceCreationTime() const noexcept { return _instanceCreationTime; }
  // The launch snippets filled in for this record ("{APPCLASS}", "{APP}"); a class name
  // that is no script identifier raises EClientError.
  virtual std::string LaunchFunctionText();
  std::string CompileExpressionText();
  std::string CommandsExpressionText();
  RefPtr<IApplication> NewAppInstance(IApplicationArguments* args, bool pauseDebugger) override;
  Variant NewAppInstanceAsync(IApplicationArguments* args, bool pauseDebugger) override;
  RefPtr<IApplication> IDE() override;
  void Run(TSuccessCallback<Variant> onSuccess, TErrorCallback onError) override;
  void Compile() override;
  Variant Call(const std::string& name, const std::vector<Variant>& args) override;
  Variant Get(const std::string& name) override;
  TCommandArray Commands() override;
  TCommandArray InstanceCommands() override;
  void MakeStrong() override;
  void MakeWeak() override;

  // --- Events (application_events.cpp)
  Tv8Object* Event(const std::string& name);
  Variant Event(const std::string& name, Tv8Object* handler);
  bool EventExists(const std::string& name);
  Variant FireEvent(const std::string& name, const std::vector<Variant>& args, TSuccessCallback<Variant> onSuccess,
                    TErrorCallback onError);
  Variant KeyDown(Tv8Object* handler) override;
  bool KeyDown(const TKeyEventArg& arg, TSuccessCallback<bool> onSuccess, TErrorCallback onError) override;
  Variant Activate(Tv8Object* handler) override;
  bool Activate(TUIView* origin, TSuccessCallbackNoValue onSuccess, TErrorCallback onError) override;
  Variant Close(Tv8Object* handler) override;
  Variant Click(Tv8Object* handler) override;
  bool Click(const TMouseEventArg& arg, TSuccessCallbackNoValue onSuccess, TErrorCallback onError) override;
  Variant DblClick(Tv8Object* handler) override;
  bool DblClick(const TMouseEventArg& arg, TSuccessCallbackNoValue onSuccess, TErrorCallback onError) override;
  Variant ContextMenu(Tv8Object* handler) override;
  TCommandArray ContextMenu(const TMouseEventArg& arg) override;

  // --- Closing (application_close.cpp)
  bool Close(TApplicationCloseCallback onClose, TApplicationDontCloseCallback onDontClose,
             TErrorCallback onError = nullptr) override;
  void ForceClose() override;
  bool CheckVisibleTopMostViews();
  void CloseInternal(bool force, TApplicationCloseCallback onClose);

  // The built-in events in the order of their flags.
  enum TBuiltinEvent : uint8_t { beClick, beDoubleClick, beContextMenu, beKeyDown, beClose, beActivate };

protected:
  // The snippet filled in for this record: every "{APPCLASS}" by the application class name
  // (which must be a script identifier, else EClientError) and every "{APP}" by NAME escaped
  // for a double-quoted script string.
  std::string LaunchSnippet(const char* snippet);

private:
  using TEvents = Tv8StrongObjectDictionary<std::string, Tv8Object>;
  // Sets the event's flag to whether a handler is given, then stores it.
  Variant SetBuiltinEvent(TBuiltinEvent event, const char* name, Tv8Object* handler);
  bool BuiltinEventExists(TBuiltinEvent event) const noexcept { return fBuiltinEventExists[event]; }
  void RemoveAllEventHandlers();
  // Instance side helpers (application_launch.cpp, application_events.cpp,
  // application_close.cpp).
  // The launch function evaluated beside the main file; null when the evaluation gives none.
  RefPtr<Tv8Callable> LaunchFunction(RefPtr<IDocumentFile> mainFile);
  void WaitForDebugger(bool pauseDebugger);
  // Raises the generic-instance error on an object that cannot run.
  void RequireAppInstance();
  // A promise raises promiseText; anything else becomes commands (TCommand::FromArray).
  TCommandArray CommandsOf(const Variant& value, const char* promiseText);
  // Fires the event with the event object as its one argument; onDone runs when the
  // handler succeeded. The event is cleared once the handler reported.
  void FireViewEvent(const char* name, const RefPtr<Tv8JsViewEvent>& event, TSuccessCallbackNoValue onDone,
                     TErrorCallback onError);
  bool FireMouseEvent(TBuiltinEvent builtin, const char* name, const TMouseEventArg& arg,
                      TSuccessCallbackNoValue onSuccess, TErrorCallback onError);
  void RemoveTopmostView(TUIView* view);

  TSessionCachesAndSettings* fSession;            // not owned
  std::unique_ptr<TAppFolderMoves> fFolderMoves;  // the moves of unsaved renames; null when none
  RefPtr<TApplications> _children;
  std::unique_ptr<std::vector<TUIView*>> _topmostViews;  // not owning
  bool _isAppInstance = false;
  RefPtr<IIcon> _icon;
  uint32_t _instanceCreationTime = 0;
  RefPtr<IApplication> _baseApp;
  std::unique_ptr<TEvents> _events;  // script form only
  std::array<bool, beActivate + 1> fBuiltinEventExists{};  // by TBuiltinEvent; beActivate is the last
};

// The milliseconds since system start, as an unsigned 32-bit tick count (wraps).
uint32_t TickCount32() noexcept;

}  // namespace velmoran
