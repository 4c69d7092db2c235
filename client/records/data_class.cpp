/*
 * Describes a data class by name, label and flags, and builds its field list and rights on first
 * use. GetNormalizedFields creates the list, sets the attributes of its system fields and then
 * fills the index table that FieldIndex reads. The list is kept until the destructor releases it.
 */
#include "client/records/data_class.h"

#include "common/base/string_helpers.h"
#include "common/model/normalized_fields.h"

namespace velmoran {

namespace {

constexpr const char* kSystemFieldNames[] = {"ID",   "CLS",  "STATUS", "CUSR", "OUSR",  "MUSR",  "CDAT",
                                             "MDAT", "RHASH", "ACSDAT", "ACSSTAT", "VER", "VERC", "VERD",
                                             "WVER", "WVERC", "WVERD", "MAJOR", "MINOR"};
// Only the count is checked here; the order must follow TSystemField too, since the enum value
// serves as the position both in this array and in fIndices.
static_assert(std::size(kSystemFieldNames) == static_cast<size_t>(TSystemField::Count_));

bool IsOneOf(const std::string& name, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (AnsiSameText(name, n)) return true;
  return false;
}

}  // namespace

const char* SystemFieldName(TSystemField field) noexcept { return kSystemFieldNames[static_cast<size_t>(field)]; }

TDataClass::TDataClass(const std::string& name, uint32_t flags, const std::string& label)
    : fLabel(label.empty() ? name : label), fFlags(flags), fDefinition(std::make_unique<TClassDefinition>()) {
  fDefinition->SetName(name);
}

TDataClass::~TDataClass() {
  if (fNormalized) TClassFields::ReleaseAndNil(fNormalized);
}

TClassFields* TDataClass::GetNormalizedFields() {
  if (!fNormalized) {
    fNormalized = CreateNormalizedFields(this, true);
    // The raw pointer holds this one reference, which the destructor gives back.
    fNormalized->__AddRef();
    // The columns the server keeps are system fields; of them only ID and RHASH are also
    // value fields, which requests and hashes carry.
    for (TClassField* field : *fNormalized) {
      if (!IsSystemFieldName(field->GetName())) continue;
      // Among the fields that pass the check above, ID gets faSystem and faValue, ACSDAT gets
      // faSystem and faAccess, and CDAT gets faSystem alone.
      TClassFieldAttributes flags{faSystem};
      if (IsOneOf(field->GetName(), {"ID", "RHASH"})) flags.Include(faValue);
      if (IsOneOf(field->GetName(), {"ACSUSR", "ACSDAT", "ACSSTAT"})) flags.Include(faAccess);
      field->SetAttributesFlags(flags);
    }
    MakeIndices();
  }
  return fNormalized;
}

void TDataClass::MakeIndices() {
  for (size_t k = 0; k < fIndices.size(); ++k) fIndices[k] = fNormalized->IndexOfName(kSystemFieldNames[k]);
  // Without record integrity, RHASH reports -1 even if the field list contains it.
  if (!HasRecordIntegrity()) fIndices[static_cast<size_t>(TSystemField::RHASH)] = -1;
}

int32_t TDataClass::FieldIndex(TSystemField field) {
  // Called for its side effect: fIndices is filled only while the field list is being built.
  GetNormalizedFields();
  return fIndices[static_cast<size_t>(field)];
}

std::string TDataClass::GetJSName() {
  const std::string& js = fDefinition->GetJavaScriptName();
  return js.empty() ? GetName() : js;
}

bool TDataClass::IsSystemClass() {
  const std::string name = GetName();
  return name.starts_with("SYS$") || name.starts_with("LOG$");
}

TRightInfos* TDataClass::AvailableRights() {
  if (!fRights) {
    fRights = New<TRightInfos>();
    fRights->Init(this);
  }
  return fRights.get();
}

}  // namespace velmoran
