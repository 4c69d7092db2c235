// The parameters of a data record's requests: the fields sent, the change-log entry and
// the changed fields it carries.
#include "client/records/core/data_record.h"

#include "client/records/classes/data_class.h"
#include "common/base/var_utils.h"
#include "common/model/attributes.h"
#include "common/model/class_fields.h"
#include "common/model/parameters.h"
#include "common/services/guid.h"

namespace velmoran {

// A field is sent when it shares at least one bit with include and none with exclude, so an empty
// include sends nothing. With include 3 and exclude 4, flags 1 pass and flags 5 do not. Index k
// serves fields and values alike, so both must keep the same order.
void TDataRecord::AttributesToParams(IParameters* attributes, bool onlyModified, TDataClassField::Kinds kinds,
                                     TClassFieldAttributes include, TClassFieldAttributes exclude) {
  TClassFields* fields = __Fields();
  for (int32_t k = 0; k < fields->Count(); ++k) {
    TClassField* field = fields->Get(k);
    const uint64_t flags = field->AttributesFlags().Bits();
    if (!kinds.Contains(field->GetKind()) || (flags & include.Bits()) == 0 || (flags & exclude.Bits()) != 0 ||
        field->GetLevel() != 0)
      continue;
    const std::string& name = field->GetName();
    // A system value the request already carries (an edit puts them first) travels once.
    if (attributes->Exists(name)) continue;
    const Variant& value = GetValueByIndex(k);
    // The change mark alone is not enough: a value changed and then set back equals its old one
    // and stays out. Text cleared from "abc" to "" is compared as it is, before it becomes a blank
    // Variant.
    if (onlyModified && !(GetValueIsChangedByIndex(k) && TVarUtils::IsNotSame(value, GetOldValueByName(name))))
      continue;
    const bool emptyText = value.IsString() && value.AsString().empty();
    attributes->Add(name, emptyText ? Variant() : value, false);
  }
}

void TDataRecord::GetChangedAttributes(ILogAttributes* changedAttributes) {
  TClassFields* fields = __Fields();
  for (int32_t k = 0; k < fields->Count(); ++k) {
    TClassField* field = fields->Get(k);
    if (!field->IsValue() || field->IsCalculated() || !GetValueIsChangedByIndex(k)) continue;
    const Variant oldValue = GetOldValueByName(field->GetName());
    const Variant& value = GetValueByIndex(k);
    if (TVarUtils::IsNotSame(value, oldValue)) changedAttributes->AddOrUpdate(field->GetName(), value, oldValue);
  }
}

RefPtr<TLogAttributes> TDataRecord::NewChangeLog() {
  if (!fDataClass->IsLoggingChanges()) return RefPtr<TLogAttributes>();
  // Kept in the record because the entries of its details name it as their master ID. The master's
  // entry must be made before theirs, or they would carry its previous ID.
  fLogChangeID = NewGuid();
  RefPtr<TLogAttributes> entry = New<TLogAttributes>();
  entry->SetLogID(fLogChangeID);
  entry->SetLogLabel(GetCaption());
  if (TDataRecord* master = MasterRecord()) entry->SetMasterLogID(master->fLogChangeID);
  return entry;
}

}  // namespace velmoran
