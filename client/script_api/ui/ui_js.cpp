/*
 * Gives scripts the static class over the user-interface manager and the class of the sessions it
 * lists. No manager is stored here: the members look it up from the calling context through
 * Manager, while icons and storages come from roles of that context's session. Two calls need
 * their arguments prepared first: browse turns a plain object into TBrowseOptions, and toastNotify
 * resolves its image through TToastImage. That object may own a temporary file, so it has to
 * outlive the call that shows the notification.
 */
#include "client/script_api/ui/ui_js.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "client/application/ui/navigation/ui_navigation.h"
#include "client/application/ui/ui_manager.h"
#include "client/binding/engine/script_error.h"
#include "client/binding/engine/type_helper.h"
#include "client/binding/handles/script_handles.h"
#include "client/records/contracts/record_session.h"
#include "client/script_api/chain/script_class_chain.h"
#include "client/script_api/chain/script_role.h"
#include "client/script_api/system/path_js.h"
#include "client/script_api/system/storage_js.h"
#include "client/session/roles/caches_and_settings.h"
#include "client/session/roles/typed_lists.h"
#include "common/base/string_helpers.h"
#include "common/base/var_utils.h"
#include "common/services/environment.h"
#include "common/services/path_helper.h"
#include "platform/stream.h"

namespace velmoran {

namespace {

// The pointer is dereferenced as it comes, so the context's session must have a manager.
TUIManager& Manager(Tv8Context* context) { return *GetUIManager(&ScriptRole<TSessionCachesAndSettings>(context)); }

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  // substr stops at the end of the text, so a text shorter than the prefix simply compares
  // unequal.
  const std::string head = text.substr(0, std::char_traits<char>::length(prefix));
  std::string lower = head;
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower == prefix;
}

}  // namespace

// Without an object the options come back as TBrowseOptions initialises them; the defaults written
// below apply only once a script passes an object, even an empty one.
TBrowseOptions TUIJS::_browse_options(const Variant& value) {
  TBrowseOptions options;
  auto* object = TTypeHelper::VariantAsObject<Tv8JsObject>(value);
  if (!object) return options;
  // The default is used both for a missing flag and for a value that V2Bool cannot read, so {open:
  // false} switches the flag off while {} leaves it on.
  auto flag = [object](const char* name, bool defaultValue) {
    const Variant v = Tv8ObjectHelper::Get<Variant>(object, name);
    return VarHasValue(v) ? V2Bool(v, defaultValue) : defaultValue;
  };
  auto text = [object](const char* name) { return V2Str(Tv8ObjectHelper::Get<Variant>(object, name)); };
  options.IsOpen = flag("open", true);
  // The flags are read independently of each other: {save: true} sets IsSave and leaves IsOpen at
  // its default of true.
  options.IsSave = flag("save", false);
  options.IsMultiselect = flag("multiSelect", false);
  options.PromptOverwrite = flag("promptOverwrite", true);
  options.PickFolders = flag("pickFolders", false);
  options.NoChangeDir = flag("disableDirectoryChange", false);
  options.PathMustExist = flag("pathMustExist", false);
  options.FileMustExist = flag("fileMustExist", false);
  options.ShowHidden = flag("showHidden", false);
  options.HideReadOnly = flag("hideReadOnly", false);
  options.AddToRecent = flag("addToRecent", true);
  options.Title = text("title");
  options.Directory = text("directory");
  options.FileName = text("file");
  const Variant filter = Tv8ObjectHelper::Get<Variant>(object, "filter");
  // An array gives one filter entry for each element, in order, and a single value gives one
  // entry. Without a value the filter list is left as it was initialised.
  if (filter.IsArray()) {
    for (size_t i = 0; i < filter.ArrayCount(); ++i) options.Filter.push_back(V2Str(filter[i]));
  } else if (VarHasValue(filter)) {
    options.Filter.push_back(V2Str(filter));
  }
  options.SelectFilter = text("selectFilter");
  return options;
}

std::string TUIJS::_image_address(Tv8Context* context, const Variant& image) {
  if (!image.IsString()) return std::string();
  const std::string text = image.AsString();
  // The address is returned as written, including the case of its scheme; only the comparison
  // ignores case.
  for (const char* scheme : {"http://", "https://", "ftp://", "file://"})
    if (StartsWithNoCase(text, scheme)) return text;
  // The test for empty text must come first, because front() needs at least one character. A path
  // that starts with a drive letter is not caught here and goes on to SmartCombine.
  if (!text.empty() && (text.front() == '/' || text.front() == '\\')) return FileNameToUriWideStr(text);
  return FileNameToUriWideStr(TPathHelper::SmartCombine(TPathJS::ScriptFolder(context), text));
}

// Tries the text as an icon name first and falls back to _image_address. An icon therefore wins
// over a file of the same name in the script's folder.
TToastImage::TToastImage(Tv8Context* context, const Variant& image) {
  if (image.IsString()) {
    const std::string text = image.AsString();
    // Empty text, rooted paths and full addresses cannot mean an icon and skip the lookup. These
    // tests mirror those of _image_address; a scheme added only there would still be tried as an
    // icon name here.
    bool addressed = text.empty() || text.front() == '/' || text.front() == '\\';
    for (const char* scheme : {"http://", "https://", "ftp://", "file://"})
      addressed = addressed || StartsWithNoCase(text, scheme);
    if (!addressed) {
      RefPtr<IIconList> icons = ScriptRole<TRecordSession>(context).GetIcons();
      if (RefPtr<IIcon> icon = icons ? icons->GetByName(text) : nullptr) {
        // The icon's image goes to a new file of the private temporary folder.
        // Only letters and digits of the server's format name make the extension.
        std::string extension;
        for (char ch : icon->Format())
          if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')) extension += ch;
        // A format "png" gives ".png", "image/png" gives ".imagepng", and a format without a
        // letter or digit gives ".img". Dots and separators thus never become part of the file
        // name's ending.
        file = Environment().TemporaryFile(extension.empty() ? std::string(".img") : "." + extension);
        // The stream is local to this block, so it is gone before the constructor ends and does
        // not hold the file while the notification reads it.
        TFileStream stream(file, fmCreate | fmExclusive);
        TVarUtils::VariantToStream(icon->IconData(), &stream, false);
        address = FileNameToUriWideStr(file);
        return;
      }
    }
  }
  // Reached for text that names no icon and for values that are no text; the latter give an empty
  // address.
  address = TUIJS::_image_address(context, image);
}

// Removes only a file that the constructor wrote. The overload with an error code reports failure
// without throwing, so a file that is still in use or already gone does not disturb the script
// call.
TToastImage::~TToastImage() {
  if (file.empty()) return;
  std::error_code error;
  std::filesystem::remove(file, error);
}

// "hwnd" is handed over as a double because that is what a JavaScript number is; integers up to 2
// to the power of 53 keep their exact value. Properties with a nullptr setter are given no way to
// be assigned.
void RegisterUIChain(Tv8Engine& engine) {
  ScriptClassOf<TUIManager>(engine, "UI")
      .New<>([](Tv8Context*, const std::string&, void*) -> TUIManager* {
        RaiseScriptRefusal("Cannot create ui object. ui is a static class.");
      })
      .StaticProperty<double>(
          "hwnd", [](Tv8Context* c) { return static_cast<double>(Manager(c).HWND()); }, nullptr,
          "static readonly hwnd: number")
      .StaticProperty<Variant>(
          "navigation", [](Tv8Context* c) { return TTypeHelper::ObjectAsVariant(Manager(c).Navigation()); }, nullptr,
          "static readonly navigation: UINavigation")
      .StaticProperty<Variant>(
          "menu", [](Tv8Context* c) { return TTypeHelper::ObjectAsVariant(Manager(c).MainMenu()); }, nullptr,
          "static readonly menu: UIMainMenu")
      .StaticProperty<Variant>(
          "view", [](Tv8Context* c) { return TTypeHelper::ObjectAsVariant(Manager(c).MainView()); }, nullptr,
          "static readonly view: UIMainView")
      .StaticProperty<Variant>(
          "toolbar", [](Tv8Context* c) { return TTypeHelper::ObjectAsVariant(Manager(c).Toolbar()); }, nullptr,
          "static readonly toolbar: UIToolbar")
      .StaticProperty<Variant>(
          "messages", [](Tv8Context* c) { return TTypeHelper::ObjectAsVariant(Manager(c).Messages()); }, nullptr,
          "static readonly messages: UIMessages")
      .StaticProperty<Variant>(
          "status", [](Tv8Context* c) { return TTypeHelper::ObjectAsVariant(Manager(c).StatusBar()); }, nullptr,
          "static readonly status: UIStatus")
      .StaticFunction<void>(
          "lock", [](Tv8Context* c) { Manager(c).LockUI(); }, "static lock(): void")
      .StaticFunction<void>(
          "unlock", [](Tv8Context* c) { Manager(c).UnlockUI(); }, "static unlock(): void")
      .StaticProperty<int32_t>(
          "cursor", [](Tv8Context* c) { return Manager(c).Cursor(); },
          [](Tv8Context* c, const int32_t& value) { Manager(c).Cursor(value); }, "static cursor: Cursor")
      .StaticProperty<Variant>(
          "sessions", [](Tv8Context* c) { return Manager(c).Sessions(); }, nullptr,
          "static readonly sessions: UISession[]")
      .StaticProperty<Variant>(
          "icons",
          [](Tv8Context* c) {
            RefPtr<IIconList> icons = ScriptRole<TRecordSession>(c).GetIcons();
            // Without an icon list, or when its object is no script object, a null pointer is
            // converted instead.
            return TTypeHelper::ObjectAsVariant(icons ? dynamic_cast<Tv8Object*>(icons->_obj()) : nullptr);
          },
          nullptr, "static readonly icons: Icons")
      .StaticProperty<RefPtr<TLocalStorageJS>>(
          "localStorage",
          [](Tv8Context* c) {
            // A new storage object is made at each read, so nothing may be kept in the object
            // itself that has to survive until the next one; the same goes for the two storages
            // below.
            return RefPtr<TLocalStorageJS>(New<TLocalStorageJS>(ScriptRole<TSessionCachesAndSettings>(c)));
          },
          nullptr, "static readonly localStorage: LocalStorage")
      .StaticProperty<RefPtr<TSessionStorageJS>>(
          "sessionStorage",
          [](Tv8Context* c) {
            return RefPtr<TSessionStorageJS>(New<TSessionStorageJS>(ScriptRole<TSessionCachesAndSettings>(c)));
          },
          nullptr, "static readonly sessionStorage: SessionStorage")
      .StaticProperty<RefPtr<TServerStorageJS>>(
          "serverStorage",
          [](Tv8Context* c) {
            // Unlike the other two storages this one is built on the session's typed lists.
            return RefPtr<TServerStorageJS>(New<TServerStorageJS>(ScriptRole<TSessionTypedLists>(c)));
          },
          nullptr, "static readonly serverStorage: ServerStorage")
      .StaticFunction<void, Variant>(
          "alert", [](Tv8Context* c, const Variant& text) { Manager(c).Alert(text); },
          "static alert( txt: string ): void")
      .StaticFunction<bool, Variant>(
          "confirm", [](Tv8Context* c, const Variant& question) { return Manager(c).Confirm(question); },
          "static confirm( question: string ): boolean")
      .StaticFunction<Variant, Variant, Variant>(
          "prompt",
          [](Tv8Context* c, const Variant& text, const Variant& defaultInput) {
            return Manager(c).Prompt(text, defaultInput);
          },
          "static prompt( text: string, defaultInput: string ): any")
      .StaticFunction<Variant, Variant>(
          "browse",
          [](Tv8Context* c, const Variant& options) { return Manager(c).Browse(TUIJS::_browse_options(options)); },
          "static browse( options?: BrowseOptions ): string[] | undefined")
      .StaticFunction<void, Variant, Variant, Variant, Variant>(
          "toastNotify",
          [](Tv8Context* c, const Variant& title, const Variant& text, const Variant& launch, const Variant& image) {
            // Must be a named local: its destructor deletes the temporary file, so it has to live
            // until ToastNotify has returned. A temporary used only to read the address would
            // remove the file before the call.
            TToastImage picture(c, image);
            Manager(c).ToastNotify(title, text, launch, Variant(picture.address));
          },
          "static toastNotify( title: string, text: string, launch?: string, image?: string ): any");
}

// The message goes to the session object that the method is called on; the calling context plays
// no part.
void RegisterUISessionChain(Tv8Engine& engine) {
  ScriptClassOf<TUISession>(engine, "UISession")
      .New<>([](Tv8Context*, const std::string&, void*) -> TUISession* {
        RaiseScriptRefusal("Cannot create UISession object. Use ui.sessions instead.");
      })
      .Function<void, std::string>(
          "sendMessage", [](Tv8Context*, TUISession* s, const std::string& text) { s->SendMessage(text); },
          "sendMessage(msg: string): void /*to comunicate with active application sessions on this PC. This will "
          "trigger StartApp.onMessage(msg) as response.*/");
}

}  // namespace velmoran
