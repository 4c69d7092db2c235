/*
 * Registers the static members through which scripts see their session, process and running
 * script. Most getters fetch a single value from a role of the calling context, from the process
 * environment or from the context itself, and nothing is cached here. The languages, loggedUsers
 * and lockedRecords getters go another way: their data is composed as script source and evaluated
 * in the calling context, which yields ordinary script objects. The user, certificates and args
 * getters hand out native objects instead.
 */
#include "client/script_api/system/environment_js.h"

#include <filesystem>
#include <string>
#include <vector>

#include "client/application/app/certificates.h"
#include "client/application/app/session_arguments.h"
#include "client/binding/engine/script_error.h"
#include "client/binding/engine/type_helper.h"
#include "client/marshalling/script_eval.h"
#include "client/records/contracts/record_session.h"
#include "client/records/grantees/grantees.h"
#include "client/script_api/chain/script_class_chain.h"
#include "client/script_api/chain/script_role.h"
#include "client/script_api/system/path_js.h"
#include "client/script_api/system/script_logged_user.h"
#include "client/script_api/system/storage_js.h"
#include "client/script_text/js_text.h"
#include "client/session/roles/caches_and_settings.h"
#include "client/session/roles/login_state.h"
#include "client/session/roles/script_host.h"
#include "client/session/roles/typed_lists.h"
#include "common/base/date_time.h"
#include "common/model/record_lock_info.h"
#include "common/model/user_statistics.h"
#include "common/services/environment.h"
#include "platform/known_folders.h"
#include "platform/locale_names.h"

namespace velmoran {

namespace {

using Str = std::string;

Variant EvalArray(Tv8Context* context, const Str& scriptName, const Str& source) {
  return Eval<Variant>(context, scriptName, source);
}

// Texts put into generated source go through here, since a quote or line break in a name would
// otherwise end the literal and change the code around it.
Str Literal(const Str& text) { return JsStringLiteral(text); }

// The time enters the source as a number, so the script engine has no date text to parse and no
// locale or format plays a part.
Str DateLiteral(TDateTime value) { return "new Date(" + std::to_string(DateTimeToJSTime(value)) + ")"; }

Str LoggedUsersScript(ILoggedUsers* users) {
  Str text = "[";
  // The pointer is tested before Count, so a null list gives "[]", an empty array.
  for (int32_t i = 0; users && i < users->Count(); ++i) {
    ILoggedUserStatistics* user = users->Get(i);
    text += "{sid: " + std::to_string(user->GetSID()) + ", id: " + Literal(user->GetID()) +
            ", name: " + Literal(user->GetUserName()) + ", label: " + Literal(user->GetLabel()) +
            ", computer: " + Literal(user->GetComputer()) + ", ipAddress: " + Literal(user->GetIPAddress()) +
            ", lastLoginAt: " + DateLiteral(user->GetLastLoginAt()) +
            ", lastRequestAt: " + DateLiteral(user->GetLastRequestAt()) +
            ", bytesSent: " + std::to_string(static_cast<int32_t>(user->GetBytesSent())) +
            ", bytesReceived: " + std::to_string(static_cast<int32_t>(user->GetBytesReceived())) + "}, ";
  }
  // Each entry ends in "}, ", so two users give "[{...}, {...}, ]". JavaScript ignores one
  // trailing comma in an array literal, and the length is 2.
  return text + "]";
}

// "name (label)" of the user the session's user list knows by that name, else the text.
Str LockUser(TSessionTypedLists& session, const Str& user) {
  RefPtr<TUsers> users = session.List<TUsers>();
  if (!users) return user;
  // The list is opened before it is counted; the search then runs once through it for each lock
  // shown.
  users->Open();
  for (int32_t i = 0; i < users->Count(); ++i) {
    TUser* known = users->Get(i);
    if (known && known->GetName() == user) return known->GetName() + " (" + known->GetLabel() + ")";
  }
  return user;
}

// Builds one object per lock, and "[]" for a null list. The unlock member is an arrow function
// with the id written into it: reading the list unlocks nothing, and the administrator check in
// UnlockRecord runs when the script calls the function. The generated code finds the class by the
// name env, so it depends on that name being visible where it is evaluated.
Str LockedRecordsScript(TSessionTypedLists& session, IRecordLockInfos* locks) {
  Str text = "[";
  for (int32_t i = 0; locks && i < locks->Count(); ++i) {
    IRecordLockInfo* lock = locks->Get(i);
    // The id enters the script as an escaped literal, never as code.
    text += "{dataclass: " + Literal(lock->GetCls()) + ", id: " + Literal(lock->GetID()) +
            ", lockUser: " + Literal(LockUser(session, lock->GetUser())) + ", lockComputer: " +
            Literal(lock->GetComp()) + ", lockIP: " + Literal(lock->GetIPAddress()) +
            ", lockTime: " + Literal(DateTimeToStr(lock->GetLockDate())) +
            ", unlock: ()=> env.unlockRecord(" + Literal(lock->GetID()) + ")}, ";
  }
  return text + "]";
}

void UnlockRecord(TSessionLoginState& session, const Str& id) {
  // The right is tested before the request is built, so a refused call sends nothing to the
  // gateway.
  if (!session.AdministrationUser())
    RaiseScriptRefusal("Forced unlocking of records is reserved for administrators only!");
  // The gateway takes a list of locks, so the single id is wrapped in a list of one entry that
  // carries nothing else.
  RefPtr<TRecordLockInfos> locks(New<TRecordLockInfos>());
  locks->Add()->SetID(id);
  session.RecordGateway().op()->RecordsUnlock(true, locks.get());
}

// A setting without a value reads as an empty text. The theme getters compare this text: light
// means anything but "Dark", so an empty setting makes isLightTheme true and the other two false,
// while "Auto" makes both isLightTheme and isSystemTheme true.
Str ThemeSetting(Tv8Context* context) {
  Variant value = ScriptRole<TSessionCachesAndSettings>(context).LocalSettings().ValueDefault("Style", Variant(Str()));
  return VarHasValue(value) ? value.AsString() : Str();
}

// Strips every slash at the end but keeps a lone root: "/a/b//" gives "/a/b", "/" stays "/", and
// an empty text stays empty.
Str WithoutTrailingSlash(Str folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace

// Needs no script context, as it only composes text; the languages getter evaluates the result.
// Without any language the text is "[]".
std::string LanguagesScript() {
  Str text = "[";
  for (const TLocaleName& language : SystemLanguages())
    text += "{code: " + Literal(language.code) + ", name: " + Literal(language.name) + "}, ";
  return text + "]";
}

void RegisterEnvironmentChain(Tv8Engine& engine) {
  // Turns a lambda without captures into a plain function pointer, so the getters wrapped in it
  // share one type. A lambda that captures something does not convert and cannot be passed here.
  auto text = [](Str (*read)(Tv8Context*)) { return read; };
  // This getter and the next each serve two property names: scriptDir and dir answer the same
  // folder, path and scriptPath the same file.
  auto scriptDir = [](Tv8Context* context) { return TPathJS::ScriptFolder(context); };
  // A null context gives an empty text instead of being dereferenced.
  auto scriptPath = [](Tv8Context* context) { return context ? context->CurrentScriptPath() : Str(); };
  // The template is kept by reference because the chain below is interrupted: two helpers take it
  // as an argument and add their own members to the same class.
  auto& tmpl = ScriptClassOf<TEnvironmentJS>(engine, "Environment");
  // The handler has no return statement, so RaiseScriptRefusal must leave it by raising. The
  // return type is spelled out because none could be deduced from the body.
  tmpl.New([](Tv8Context*, const Str&, void*) -> TEnvironmentJS* {
        RaiseScriptRefusal("Cannot create \"Environment\" object on its own. Environment has only static members.");
      })
      .StaticProperty<Str>("host", text([](Tv8Context* c) { return ScriptRole<TSessionLoginState>(c).LoginHost(); }),
                           nullptr, "static readonly host: string")
      .StaticProperty<Variant>(
          "user",
          [](Tv8Context* context) {
            RefPtr<TUser> user = ScriptLoggedUser(ScriptRole<TSessionLoginState>(context));
            // The cast to Tv8Object* chooses the base through which the interface pointer is
            // formed. Without a logged user the property is an empty Variant.
            return user ? Variant::FromInterface(RefPtr<IInterface>(static_cast<Tv8Object*>(user.get())), varUnknown)
                        : Variant();
          },
          nullptr, "static readonly user: Grantee")
      .StaticProperty<Str>("password",
                           text([](Tv8Context* c) { return ScriptRole<TSessionLoginState>(c).LoginPassword(); }),
                           nullptr, "static readonly password: string")
      .StaticProperty<Str>("logintoken",
                           text([](Tv8Context* c) { return ScriptRole<TSessionLoginState>(c).LoginToken(); }), nullptr,
                           "static readonly logintoken: string")
      .StaticProperty<Str>("systemId", text([](Tv8Context* c) { return ScriptRole<TSessionLoginState>(c).SystemId(); }),
                           nullptr, "static readonly systemId: string")
      .StaticProperty<Str>("systemName",
                           text([](Tv8Context* c) { return ScriptRole<TSessionLoginState>(c).SystemName(); }), nullptr,
                           "static readonly systemName: string")
      .StaticProperty<Str>("systemVersion",
                           text([](Tv8Context* c) { return ScriptRole<TSessionLoginState>(c).SystemVersion(); }),
                           nullptr, "static readonly systemVersion: string")
      .StaticProperty<Str>(
          "exeName", [](Tv8Context*) { return Environment().ApplicationFileName(); }, nullptr,
          "static readonly exeName: string")
      .StaticProperty<bool>(
          "isIDE", [](Tv8Context* c) { return ScriptRole<TSessionScriptHost>(c).IsIDEMode(); }, nullptr,
          "static readonly isIDE: boolean")
      .StaticProperty<bool>(
          "isCommandMode", [](Tv8Context* c) { return ScriptRole<TSessionScriptHost>(c).IsCommandMode(); }, nullptr,
          "static readonly isCommandMode: boolean")
      .StaticProperty<bool>(
          "isDeveloperMode", [](Tv8Context* c) { return ScriptRole<TRecordSession>(c).IsDeveloperMode(); }, nullptr,
          "static readonly isDeveloperMode: boolean")
      .StaticProperty<bool>(
          "isDebuggerMode", [](Tv8Context* c) { return c && c->IsDebugging(); }, nullptr,
          "static readonly isDebuggerMode: boolean")
      .StaticProperty<Str>(
          "VSCode", [](Tv8Context*) { return Environment().GetVSCodePath(); }, nullptr,
          "static readonly VSCode: string")
      .StaticProperty<bool>(
          "serverHasCommand", [](Tv8Context* c) { return ScriptRole<TSessionLoginState>(c).ServerHasCommand(); },
          nullptr, "static readonly serverHasCommand: boolean")
      .StaticProperty<Str>(
          "language", [](Tv8Context* c) { return ScriptRole<TSessionLoginState>(c).Language(); }, nullptr,
          "static readonly language: string")
      .StaticProperty<Variant>(
          "languages", [](Tv8Context* c) { return EvalArray(c, "__env.__Languages.js", LanguagesScript()); }, nullptr,
          "static readonly languages: { code: string, name: string }[]")
      .StaticProperty<bool>(
          "isLightTheme", [](Tv8Context* c) { return ThemeSetting(c) != "Dark"; }, nullptr,
          "static readonly isLightTheme: boolean")
      .StaticProperty<bool>(
          "isDarkTheme", [](Tv8Context* c) { return ThemeSetting(c) == "Dark"; }, nullptr,
          "static readonly isDarkTheme: boolean")
      .StaticProperty<bool>(
          "isSystemTheme", [](Tv8Context* c) { return ThemeSetting(c) == "Auto"; }, nullptr,
          "static readonly isSystemTheme: boolean")
      .StaticProperty<Str>(
          "workspace", [](Tv8Context*) { return WithoutTrailingSlash(Environment().CacheRootDir()); }, nullptr,
          "static readonly workspace: string")
      .StaticProperty<Str>(
          "rootDir", [](Tv8Context*) { return Environment().CacheRootDir(); }, nullptr,
          "static readonly rootDir: string")
      .StaticProperty<Str>(
          "rootAppDir", [](Tv8Context*) { return Environment().AppsRootDir(); }, nullptr,
          "static readonly rootAppDir: string")
      .StaticProperty<Str>(
          "rootClassDir", [](Tv8Context*) { return Environment().ClassRootDir(); }, nullptr,
          "static readonly rootClassDir: string")
      .StaticProperty<Str>("scriptDir", scriptDir, nullptr, "static readonly scriptDir: string")
      .StaticProperty<Str>("dir", scriptDir, nullptr, "static readonly dir: string")
      .StaticProperty<Str>("path", scriptPath, nullptr, "static readonly path: string")
      .StaticProperty<Str>("scriptPath", scriptPath, nullptr, "static readonly scriptPath: string");
  // The folder members are added between the two halves of the chain, so they stand beside the
  // other statics of the class.
  AddTemporaryAndKnownFolderStatics(tmpl);
  tmpl.StaticProperty<Variant>(
          "loggedUsers",
          [](Tv8Context* c) {
            // The reference is held in a local while the source is composed, since
            // LoggedUsersScript gets a bare pointer. The resulting array is a snapshot: a later
            // login shows only when the property is read again.
            RefPtr<ILoggedUsers> users = ScriptRole<TSessionCachesAndSettings>(c).GetLoggedUsers();
            return EvalArray(c, "__env.__loggedUsers.js", LoggedUsersScript(users.get()));
          },
          nullptr, "static readonly loggedUsers: any[]")
      .StaticProperty<Variant>(
          "lockedRecords",
          [](Tv8Context* c) {
            // Also a snapshot: calling unlock on an entry does not remove that entry from an array
            // the script already has.
            RefPtr<IRecordLockInfos> locks = ScriptRole<TSessionCachesAndSettings>(c).GetLockedRecords();
            return EvalArray(c, Environment().AppsRootDir() + "__unlockRecord.js",
                             LockedRecordsScript(ScriptRole<TSessionTypedLists>(c), locks.get()));
          },
          nullptr, "static readonly lockedRecords: Attribute[]")
      .StaticFunction<void, Str>(
          "unlockRecord", [](Tv8Context* c, const Str& id) { UnlockRecord(ScriptRole<TSessionLoginState>(c), id); })
      .StaticProperty<Variant>(
          // The certificates of the logged user and their groups (read on first use), each
          // as its record's script object; none while the server has no certificate class.
          "certificates",
          [](Tv8Context* c) {
            // A new array is built on each read. A missing list leaves it empty, and null entries
            // are skipped, so a list of three with one null gives two items and the indexes of the
            // array need not match those of the list.
            std::vector<Variant> items;
            if (RefPtr<TCertificates> list = ScriptRole<TSessionTypedLists>(c).List<TCertificates>())
              for (int32_t i = 0; i < list->Count(); ++i)
                if (TCertificate* certificate = list->Get(i))
                  items.push_back(TTypeHelper::ObjectAsVariant(certificate));
            return VarArrayOf(items);
          },
          nullptr, "static readonly certificates: Certificate[]")
      .StaticProperty<Variant>(
          "args",
          [](Tv8Context* c) {
            const RefPtr<TApplicationArguments>& args =
                ScriptRole<TSessionScriptHost>(c).Extension<TSessionArguments>().Get();
            // A session started without arguments gives an empty Variant, so a script has to test
            // args before it reads from it.
            return args ? Variant::FromInterface(RefPtr<IInterface>(static_cast<Tv8Object*>(args.get())), varUnknown)
                        : Variant();
          },
          nullptr, "static readonly args: AppArguments");
  RegisterEnvironmentStorageMembers(tmpl);
}

}  // namespace velmoran
