/*
 * Puts users, groups and lists of them within reach of scripts. The two register functions bind
 * each script member to a lambda that answers straight from the record or list, or passes on to a
 * static helper of TGranteeJS. Those helpers sort a loosely typed script argument into a text or a
 * grantee and refuse anything else. The fixed grantees take another path: a static getter finds
 * the session from the calling context, and FixedGrantee builds the record on the first read and
 * keeps it in an extension of that session.
 */
#include "client/script_api/records/grantee_js.h"

#include <map>

#include "client/binding/engine/type_helper.h"
#include "client/records/classes/data_class.h"
#include "client/records/classes/data_classes.h"
#include "client/records/contracts/record_session.h"
#include "client/script_api/chain/script_class_chain.h"
#include "client/script_api/chain/script_role.h"
#include "client/script_text/js_class_declarations.h"
#include "client/session/roles/script_host.h"
#include "common/base/var_utils.h"
#include "platform/exception.h"

namespace velmoran {

namespace {

// One built-in group: `name` is the key that FixedGrantee looks up and also becomes the record's
// NAME, while `id` goes into ID.
struct TFixedGranteeRow {
  const char* name;
  const char* id;
  const char* label;  // the text id of the label
};

// The labels' text ids stay as they have always been, typo included.
constexpr TFixedGranteeRow kFixedGrantees[] = {
    {"admin", kAdministratorsGroupID, "Adiministrators"},
    {"all", kEveryoneGroupID, "Everyone"},
    {"dev", kDevelopersGroupID, "Developers"},
};

// The session's fixed grantees, made on first use and gone with the session's caches. Per
// session, not per process: a grantee record holds its session and grantee class without
// counting, so one kept for the process would outlive the session that made it.
class TFixedGrantees : public TSessionExtension {
public:
  // Keyed by the row's name, not by the group id. The map holds a counted reference, so a grantee
  // lives on between reads even when no script keeps it.
  std::map<std::string, RefPtr<TGrantee>> Made;
};

// Goes through the Tv8Object base to reach the IInterface the variant carries. A null grantee
// gives an empty variant, not an interface variant around null.
Variant GranteeVariant(TGrantee* grantee) {
  return grantee ? Variant::FromInterface(RefPtr<IInterface>(static_cast<Tv8Object*>(grantee)), varUnknown) : Variant();
}

}  // namespace

// Fills a new record field by field in memory and does not save it. For "all" the record gets
// kEveryoneGroupID as ID, the class's text for "Everyone" as LABEL, "all" as NAME and "2" as TYP.
RefPtr<TGrantee> TGranteeJS::FixedGrantee(TSessionScriptHost& session, const std::string& name) {
  // A first read adds a null entry here, and the reference to it stays valid to the end because
  // std::map does not move its entries when others are added. A null entry does not count as made.
  RefPtr<TGrantee>& made = session.Extension<TFixedGrantees>().Made[name];
  if (made) return made;
  const TFixedGranteeRow* row = nullptr;
  for (const TFixedGranteeRow& fixed : kFixedGrantees)
    if (name == fixed.name) row = &fixed;
  // The static properties below pass only "all", "dev" and "admin", so a miss points to a C++
  // caller. `row` is dereferenced further down and must not be null there.
  VELMORAN_ASSERT(row != nullptr, "No fixed grantee " + name);
  // The session may have no class list yet, or a list without the grantee class. Both leave
  // `granteeClass` null, and a class made directly on the gateway then serves instead.
  TDataClasses* classes = session.RecordGateway().GetDataClasses();
  RefPtr<TDataClass> granteeClass(classes ? classes->GetByName(kGranteeClassName) : nullptr);
  if (!granteeClass) granteeClass = TDataClass::CreateChickenEggGrantee(&session.RecordGateway());
  // Groups (TYP "2"): they stand for the administrators', everyone's and developers' groups,
  // which isGroup and the access lists must see as groups.
  RefPtr<TGrantee> grantee(New<TGroup>(&session.RecordGateway(), granteeClass.get(), nullptr));
  // May be null; the label is then the row's text id itself.
  RefPtr<IObjectLocalization> localization = granteeClass->Localization();
  // Skips a field that the grantee class does not have, which shows as a negative index, so a
  // class with fewer fields still gives a usable record.
  const auto set = [&](const char* field, const std::string& text) {
    const int32_t index = grantee->IndexOfField(field);
    if (index >= 0) grantee->InternalSetValueByIndex(index, Variant(text), false);
  };
  set("ID", row->id);
  set("LABEL", localization ? localization->Get(row->label) : std::string(row->label));
  set("NAME", row->name);
  set("TYP", "2");
  // Stored only once the fields are set: an exception on the way leaves the entry null, and the
  // next read builds the grantee afresh.
  made = grantee;
  return made;
}

// Both accepted forms end in the same test by name, so two grantee objects with equal names answer
// alike. No return follows the refusal, which therefore must not come back.
bool TGranteeJS::_is_member_of(TGrantee* grantee, const Variant& group) {
  if (VarTypeIsStr(group.Type())) return grantee->IsMemberOf(group.AsString());
  if (auto* other = TTypeHelper::VariantAsObject<TGrantee>(group)) return grantee->IsMemberOf(other->Name());
  RaiseScriptRefusal(
      "When calling method isMemberOf(group), group parameter can be only a group name or Grantee object.");
}

// The order of the tests decides the outcome. A caller who is no administrator, or a session
// without a logged user, is refused even when the target is a group; an administrator who calls
// this on a group gets neither an error nor a change.
void TGranteeJS::_reset_password(TRecordSession& session, TGrantee* grantee, const std::string& newPassword) {
  RefPtr<IGrantee> logged = session.GetLoggedUser();
  if (!logged || !logged->IsAdministrator())
    RaiseScriptRefusal("User password reset is reserved for administrators only!");
  // A user by its type: the row of a user in a membership list is a user as well.
  if (!grantee->IsUser()) return;
  // A non-empty distinguished name is what marks a directory user here.
  if (!grantee->GetDistinguishedName().empty()) RaiseScriptRefusal("Cannot reset pasword of a domain user!");
  grantee->ResetPassword(newPassword);
}

// The label counts only together with a name: add("sales") passes an empty label, and add(grantee,
// "x") ignores the "x".
RefPtr<TGrantee> TGranteeJS::_add(TGrantees* grantees, const Variant& nameOrGrantee, const Variant& label) {
  if (VarTypeIsStr(nameOrGrantee.Type()))
    return grantees->Add(nameOrGrantee.AsString(), VarHasValue(label) ? V2Str(label) : std::string());
  if (auto* grantee = TTypeHelper::VariantAsObject<TGrantee>(nameOrGrantee)) return grantees->Add(grantee);
  RaiseScriptRefusal(
      "Cannot call Grantees.add() with these arguments. Can be called as add( name, label ) or add( grantee )");
}

void RegisterGranteeChain(Tv8Engine& engine) {
  TClassTemplate& parent = ScriptClass(engine, "__record");
  // Makes the getter for one key. It keeps the bare pointer, which is sound for the string
  // literals passed below. The session is looked up on each read, so the same getter serves
  // whichever session the calling context belongs to. Script name and key differ for `everyone`,
  // which reads "all".
  const auto fixed = [](const char* name) {
    return [name](Tv8Context* context) {
      return GranteeVariant(TGranteeJS::FixedGrantee(ScriptRole<TSessionScriptHost>(context), name).get());
    };
  };
  ScriptClassOf<TGrantee>(engine, "__grantee")
      .New([](Tv8Context*, const std::string&, void*) -> TGrantee* {
        RaiseScriptRefusal("Cannot create Grantee. Use Grantee Management App.");
      })
      .Property<bool>(
          "isGroup", [](Tv8Context*, TGrantee* grantee) { return grantee->IsGroup(); }, nullptr,
          "readonly isGroup: boolean")
      .Property<bool>(
          "isRoot", [](Tv8Context*, TGrantee* grantee) { return grantee->IsRoot(); }, nullptr,
          "readonly isRoot: boolean")
      .Property<bool>(
          "isAdministrator", [](Tv8Context*, TGrantee* grantee) { return grantee->IsAdministrator(); }, nullptr,
          "readonly isAdministrator: boolean")
      .Property<bool>(
          "isDeveloper", [](Tv8Context*, TGrantee* grantee) { return grantee->IsDeveloper(); }, nullptr,
          "readonly isDeveloper: boolean")
      .Property<RefPtr<TGrantees>>(
          "members", [](Tv8Context*, TGrantee* grantee) { return RefPtr<TGrantees>(grantee->GetGranteeMembers()); },
          nullptr, "readonly members: Grantees")
      .Property<RefPtr<TGrantees>>(
          "memberOf", [](Tv8Context*, TGrantee* grantee) { return RefPtr<TGrantees>(grantee->GetGranteeMemberOf()); },
          nullptr, "readonly memberOf: Grantees")
      .Function<bool, Variant>(
          "isMemberOf",
          [](Tv8Context*, TGrantee* grantee, const Variant& group) {
            return TGranteeJS::_is_member_of(grantee, group);
          },
          "isMemberOf( group: string | Grantee ): boolean")
      .Function<void, std::string>(
          "resetPassword",
          [](Tv8Context* context, TGrantee* grantee, const std::string& password) {
            // The session comes from the calling context, so the administrator test is about the
            // user logged in there, not about the grantee whose password changes.
            TGranteeJS::_reset_password(ScriptRole<TRecordSession>(context), grantee, password);
          },
          "resetPassword(newPassword: string): void")
      .StaticProperty<Variant>("everyone", fixed("all"), nullptr, "static readonly everyone: Grantee")
      .StaticProperty<Variant>("dev", fixed("dev"), nullptr, "static readonly dev: Grantee")
      .StaticProperty<Variant>("admin", fixed("admin"), nullptr, "static readonly admin: Grantee")
      .Inherits(parent);
}

// A list can be read by index and grows through `add`. Members given here hide those of the same
// name inherited from `__records`.
void RegisterGranteesChain(Tv8Engine& engine) {
  TClassTemplate& parent = ScriptClass(engine, "__records");
  ScriptClassOf<TGrantees>(engine, "__grantees")
      .New([](Tv8Context*, const std::string&, void*) -> TGrantees* {
        RaiseScriptRefusal("Cannot create Grantees. Use Grantee Management App.");
      })
      .Function<RefPtr<TGrantees>>("__clone",
                                   [](Tv8Context*, TGrantees* grantees) {
                                     // The cast relies on a grantee list creating a list of its
                                     // own kind. The new RefPtr takes its reference before the
                                     // temporary one is released at the end of the statement.
                                     return RefPtr<TGrantees>(static_cast<TGrantees*>(grantees->CreateRecords().get()));
                                   })
      // The list's own Append, which refuses: grantees join a list through add.
      .Function<Variant, Variant>("append",
                                  [](Tv8Context*, TGrantees* grantees, const Variant& grantee) {
                                    // The return below serves the declared result type and is
                                    // reached only if Append does not throw.
                                    grantees->Append(TDataRecord::FromVariant(grantee), false, false, true);
                                    return grantee;
                                  })
      .Function<RefPtr<TGrantee>, Variant, Variant>(
          "add",
          [](Tv8Context*, TGrantees* grantees, const Variant& nameOrGrantee, const Variant& label) {
            return TGranteeJS::_add(grantees, nameOrGrantee, label);
          },
          "add( nameOrGrantee: string | Grantee, label?: string ): Grantee")
      .Function<void, TRest<Variant>>("delete",
                                      [](Tv8Context*, TGrantees*, const std::vector<Variant>&) {
                                        // Accepts any number of arguments, so the script gets this
                                        // refusal however it calls `delete`.
                                        RaiseScriptRefusal("Cannot delete Grantee. Use Grantee Management App.");
                                      })
      .IndexedProperty<RefPtr<TGrantee>>(
          [](Tv8Context*, TGrantees* grantees, int32_t index) {
            // With three grantees, indexes 0 to 2 give a record, while -1 and 3 give null without
            // reaching Get.
            return RefPtr<TGrantee>(index >= 0 && index < grantees->Count() ? grantees->Get(index) : nullptr);
          },
          nullptr, [](Tv8Context*, TGrantees* grantees) { return grantees->Count(); },
          [](Tv8Context*, TGrantees*, int32_t) {
            // Covers `delete grantees[0]`, which goes through the indexed deleter and not through
            // the method above.
            RaiseScriptRefusal("Cannot delete Grantee. Use Grantee Management App.");
          })
      .TypeDefines(JSGenerate_ClassArrayManipulationMethodsTypeDefines("__grantee",
                                                                       {"add", "findRecursive", "forEachRecursive"}))
      .Inherits(parent);
}

}  // namespace velmoran
