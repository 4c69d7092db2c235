// TDataClass: the objects a class hands out beside its records: its icon, its OCR templates,
// the field behind a script field object, and its script saved alone.
#include "client/records/classes/data_class.h"

#include "client/binding/engine/type_helper.h"
#include "client/records/classes/ocr_templates.h"
#include "client/records/contracts/class_field_object.h"
#include "platform/main_thread_queue.h"

namespace velmoran {

RefPtr<IIcon> TDataClass::GetIcon() {
  if (!fIcon) {
    RefPtr<IIconList> icons = RecordSession()->GetIcons();
    if (!icons) return nullptr;
    fIcon = icons->GetByName(GetIconName());
    if (!fIcon) fIcon = icons->GetByName("class");
  }
  return fIcon;
}

RefPtr<TOCRTemplates> TDataClass::GetOCRTemplates() {
  if (!fOCRTemplates) fOCRTemplates = TOCRTemplates::Opened(RecordSession(), this);
  return fOCRTemplates;
}

bool TDataClass::IsDataClassFieldObject(const Variant& v, TClassField*& field) {
  auto* object = TTypeHelper::VariantAsObject<IClassFieldObject>(v);
  if (!object) return false;
  field = object->Field();
  return true;
}

void TDataClass::AssignStoragesAndTemplates(TDataClass& source) {
  const auto copy = [](auto& own, const auto& theirs, const auto& make) {
    if (!theirs) {
      own = nullptr;
      return;
    }
    if (!own) own = make();
    if (own != theirs) own->Assign(theirs.get());
  };
  // The source's lists are taken under its lock and this class's replaced under its own, one
  // lock at a time.
  RefPtr<TDataClassStorages> working, archive;
  {
    TMainThreadServingLock guard(source.fStoragesLock);
    working = source.fWorkingStorages;
    archive = source.fArchiveStorages;
  }
  TMainThreadServingLock guard(fStoragesLock);
  copy(fWorkingStorages, working, [&] { return New<TDataClassStorages>(Session(), true, this, TStorageType("W")); });
  copy(fArchiveStorages, archive, [&] { return New<TDataClassStorages>(Session(), true, this, TStorageType("A")); });
  copy(fOCRTemplates, source.fOCRTemplates, [&] { return New<TOCRTemplates>(RecordSession(), this); });
}

void TDataClass::SaveScript() {
  if (IsNew() || IsNewDeleted()) return;
  RecordSession()->DataClassSaveScript(GetTransaction().get(), this, GetScript());
}

}  // namespace velmoran
