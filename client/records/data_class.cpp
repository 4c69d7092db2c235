#include "client/records/data_class.h"

#include "common/model/normalized_fields.h"

namespace velmoran {

namespace {

constexpr const char* kSystemFieldNames[] = {"ID",   "CLS",  "STATUS", "CUSR", "OUSR",  "MUSR",  "CDAT",
                                             "MDAT", "RHASH", "ACSDAT", "ACSSTAT", "VER", "VERC", "VERD",
                                             "WVER", "WVERC", "WVERD", "MAJOR", "MINOR"};
static_assert(std::size(kSystemFieldNames) == static_cast<size_t>(TSystemField::Count_));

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
    fNormalized->__AddRef();
    MakeIndices();
  }
  return fNormalized;
}

void TDataClass::MakeIndices() {
  for (size_t k = 0; k < fIndices.size(); ++k) fIndices[k] = fNormalized->IndexOfName(kSystemFieldNames[k]);
  if (!HasRecordIntegrity()) fIndices[static_cast<size_t>(TSystemField::RHASH)] = -1;
}

int32_t TDataClass::FieldIndex(TSystemField field) {
  GetNormalizedFields();
  return fIndices[static_cast<size_t>(field)];
}

std::string TDataClass::GetJSName() {
  const std::string& js = fDefinition->GetJavaScriptName();
  return js.empty() ? GetName() : js;
}

TRightInfos* TDataClass::AvailableRights() {
  if (!fRights) {
    fRights = New<TRightInfos>();
    fRights->Init(this);
  }
  return fRights.get();
}

void TDataClass::CheckRight(const std::string&, bool) {}

}  // namespace velmoran
