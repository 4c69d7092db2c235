/*
 * Connects the access lists of records to scripts in both directions. Reading goes from the record
 * to its TRecordSecurity and copies what it finds into small script objects or text arrays.
 * Changing goes from script values through RightsOf and GranteeOf to the same security object, and
 * then resets the record's change log. The registration functions bind these static methods and
 * the two snapshot classes to their script names.
 */
#include "client/script_api/records/right_js.h"

#include "client/binding/engine/type_helper.h"
#include "client/binding/handles/script_handles.h"
#include "client/records/contracts/record_session.h"
#include "client/records/grantees/grantees.h"
#include "client/records/core/data_record.h"
#include "client/records/record/record_security.h"
#include "client/script_api/chain/script_class_chain.h"
#include "client/script_api/chain/script_role.h"
#include "common/base/var_utils.h"
#include "platform/exception.h"

namespace velmoran {

namespace {

Variant TextArray(const std::vector<std::string>& texts) {
  std::vector<Variant> values;
  for (const std::string& text : texts) values.emplace_back(text);
  return VarArrayOf(values);
}

// The record's own access list; null when its class keeps none per record.
TRecordSecurity* RecordSecurity(TDataRecord* record) { return dynamic_cast<TRecordSecurity*>(record->Security()); }

// The codes of a text separated by commas, or of an array's elements; none for anything else.
TRights RightsOf(const Variant& value) {
  // A text is handed over whole, and TRights takes it apart; only array elements go through the
  // lambda below.
  if (VarTypeIsStr(value.Type())) return TRights(value.AsString());
  TRights rights;
  const auto add = [&](const Variant& item) {
    const std::string code = V2Str(item);
    // Empty and repeated codes are dropped, so the elements "A", "", "A", "B" give just A and B.
    if (!code.empty() && !rights.Have(code)) rights = rights + std::string_view(code);
  };
  if (value.IsArray()) {
    for (size_t i = 0; i < value.ArrayCount(); ++i) add(value.Element(i));
  } else if (value.Type() == varJsArray) {
    // A script array can also arrive as an engine object held in the variant, not as a native
    // variant array. If the cast fails, the rights stay empty.
    if (auto* array = dynamic_cast<TV8Array*>(value.Interface().get()))
      for (uint32_t i = 0; i < array->Count(); ++i) add(array->Get<Variant>(static_cast<int32_t>(i)));
  }
  return rights;
}

RefPtr<IGrantee> GranteeOf(const Variant& value) { return TTypeHelper::VariantAsInterface<IGrantee>(value); }

}  // namespace

// The access list holds grantees by name, so the session's lists are needed to turn each name into
// a grantee object.
Variant TDataRecordJS::_get_rights(TRecordSession& session, TDataRecord* record) {
  std::vector<Variant> items;
  if (TRecordSecurity* security = RecordSecurity(record)) {
    for (const std::string& name : security->GranteesInACL()) {
      TGrantee* grantee = nullptr;
      // The list of type 1 is asked first, and type 2 only if that found nothing, so a name
      // present in both gives the grantee of type 1.
      for (int16_t type : {int16_t{1}, int16_t{2}})
        if (!grantee)
          if (TGrantees* list = session.GranteeList(type)) grantee = list->GetByName(name);
      // A name found in neither list gets no entry, so the result can be shorter than the access
      // list.
      if (!grantee) continue;
      RefPtr<TDataRecordRightJS> right(New<TDataRecordRightJS>(RefPtr<IGrantee>(grantee),
                                                               security->AllowedRights(grantee).ToArray(),
                                                               security->DeniedRights(grantee).ToArray()));
      items.push_back(TTypeHelper::ObjectAsVariant(right.get()));
    }
  }
  return VarArrayOf(items);
}

// A missing security object and a missing list of available rights both end in an empty array, not
// null. The label of each info becomes the script's `name` and its right becomes `code`.
Variant TDataRecordJS::_get_available_rights(TDataRecord* record) {
  std::vector<Variant> items;
  if (TRecordSecurity* security = RecordSecurity(record))
    if (TRightInfos* rights = security->AvailableRights())
      for (int32_t i = 0; i < rights->Count(); ++i) {
        const TRightInfo* info = rights->Get(i);
        RefPtr<TRightJS> right(New<TRightJS>(info->Label(), info->Right(), info->EffectiveRights().ToArray()));
        items.push_back(TTypeHelper::ObjectAsVariant(right.get()));
      }
  return VarArrayOf(items);
}

Variant TDataRecordJS::_get_maximum_rights(TDataRecord* record) {
  TRecordSecurity* security = RecordSecurity(record);
  // The empty vector is spelled out because both branches of the conditional need a common type.
  return TextArray(security ? security->MaximumRights().ToArray() : std::vector<std::string>());
}

void TDataRecordJS::_grant_rights(TDataRecord* record, const Variant& grantee, const Variant& allow,
                                  const Variant& deny) {
  TRecordSecurity* security = RecordSecurity(record);
  if (!security) return;
  // Allowed and denied codes go over in one call, in this order. If it throws, the reset below is
  // not reached.
  security->GrantRights(GranteeOf(grantee).get(), RightsOf(allow), RightsOf(deny));
  // The change of the access list may be logged: the record's change log is read again.
  record->ResetLogChanges();
}

void TDataRecordJS::_revoke_rights(TDataRecord* record, const Variant& grantee) {
  TRecordSecurity* security = RecordSecurity(record);
  if (!security) return;
  security->RevokeRights(GranteeOf(grantee).get());
  // Revoking changes the access list just as granting does, so the log is reset here too, and only
  // after the change.
  record->ResetLogChanges();
}

// Scripts may create a Right themselves. The codes pass through RightsOf, so the constructor also
// accepts a text separated by commas. Reading effectiveCodes builds a new array each time, so a
// script that alters the array does not alter the right.
void RegisterRightChain(Tv8Engine& engine) {
  ScriptClassOf<TRightJS>(engine, "Right")
      .New<std::string, std::string, Variant>(
          [](Tv8Context*, const std::string&, void*, const std::string& name, const std::string& code,
             const Variant& effectiveCodes) { return New<TRightJS>(name, code, RightsOf(effectiveCodes).ToArray()); },
          "constructor( name: string, code: string, effectivecodes: string[] )")
      .Property<std::string>(
          "name", [](Tv8Context*, TRightJS* right) { return right->_name; }, nullptr, "readonly name: string")
      .Property<std::string>(
          "code", [](Tv8Context*, TRightJS* right) { return right->_code; }, nullptr, "readonly code: string")
      .Property<Variant>(
          "effectiveCodes", [](Tv8Context*, TRightJS* right) { return TextArray(right->_effective_codes); }, nullptr,
          "readonly effectiveCodes: string[]");
}

void RegisterRecordRightChain(Tv8Engine& engine) {
  // The constructor exists only to refuse. Its return type is written out because a lambda without
  // a return statement would otherwise be deduced as void.
  ScriptClassOf<TDataRecordRightJS>(engine, "__recordRight")
      .New([](Tv8Context*, const std::string&, void*) -> TDataRecordRightJS* {
        RaiseScriptRefusal("Cannot create RecordRight on its own. Use record.rights instead.");
      })
      .Property<Variant>(
          "grantee",
          [](Tv8Context*, TDataRecordRightJS* right) {
            // The grantee is held through its interface, while the conversion needs the script
            // object behind it, hence the cast across to Tv8Object.
            return TTypeHelper::ObjectAsVariant(dynamic_cast<Tv8Object*>(right->_grantee.get()));
          },
          nullptr, "readonly grantee: Grantee")
      .Property<Variant>(
          "allowed", [](Tv8Context*, TDataRecordRightJS* right) { return TextArray(right->_allowed); }, nullptr,
          "readonly allowed: string[]")
      .Property<Variant>(
          "denied", [](Tv8Context*, TDataRecordRightJS* right) { return TextArray(right->_denied); }, nullptr,
          "readonly denied: string[]");
}

// Only `rights` needs the session, to look up grantees; the other members work from the record
// alone. The three properties are computed anew at each read, so a script that loops over one
// should keep it in a variable.
void RegisterRecordRightsMembers(TClassTemplateOf<TDataRecord>& cls) {
  cls.Property<Variant>(
         "rights",
         [](Tv8Context* context, TDataRecord* record) {
           return TDataRecordJS::_get_rights(ScriptRole<TRecordSession>(context), record);
         },
         nullptr, "readonly rights: __recordRight[]")
      .Property<Variant>(
          "availableRights",
          [](Tv8Context*, TDataRecord* record) { return TDataRecordJS::_get_available_rights(record); }, nullptr,
          "readonly availableRights: Right[]")
      .Property<Variant>(
          "maximumRight", [](Tv8Context*, TDataRecord* record) { return TDataRecordJS::_get_maximum_rights(record); },
          nullptr, "readonly maximumRight: string[]")
      .Function<void, Variant, Variant, Variant>(
          "grantRights",
          [](Tv8Context*, TDataRecord* record, const Variant& grantee, const Variant& allow, const Variant& deny) {
            TDataRecordJS::_grant_rights(record, grantee, allow, deny);
          },
          "grantRights( grantee: Grantee, allow: string[], deny: string[] ): void")
      .Function<void, Variant>(
          "revokeRights",
          [](Tv8Context*, TDataRecord* record, const Variant& grantee) {
            TDataRecordJS::_revoke_rights(record, grantee);
          },
          "revokeRights( grantee: Grantee ): void");
}

}  // namespace velmoran
