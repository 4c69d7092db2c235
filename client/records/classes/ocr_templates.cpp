/*
 * Ties a record list to one target class from both sides: opening filters on DCLS and adding
 * writes the same ID into DCLS, so a new record matches the filter it was added under.
 */
#include "client/records/classes/ocr_templates.h"

#include "client/records/classes/data_classes.h"
#include "common/model/condition.h"
#include "common/model/sorting.h"
#include "platform/exception.h"

namespace velmoran {

namespace {

constexpr const char kOCRClass[] = "SYS$OCR";

// A null session or a null class list skips the loop and ends at the same exception as a missing
// class. It runs while the base class is being constructed, so no list exists after the throw.
IDataClass* OCRClass(TRecordSession* session) {
  TDataClasses* classes = session ? session->GetDataClasses() : nullptr;
  for (int32_t i = 0; classes && i < classes->Count(); ++i)
    if (TDataClass* cls = classes->Get(i); cls->GetName() == kOCRClass) return cls;
  throw Exception("The data class SYS$OCR is not known to the session.");
}

}  // namespace

TOCRTemplates::TOCRTemplates(TRecordSession* session, TDataClass* targetDataClass)
    : TDataRecords(session, OCRClass(session), false), fTargetDataClass(targetDataClass) {}

RefPtr<TRecords> TOCRTemplates::CreateRecords() {
  return RefPtr<TRecords>(New<TOCRTemplates>(RecordSession(), fTargetDataClass));
}

void TOCRTemplates::AfterAdd(TRecord* record) {
  TDataRecords::AfterAdd(record);
  if (!fTargetDataClass || !record) return;
  const int32_t dcls = record->IndexOfField("DCLS");
  if (dcls >= 0) record->InternalSetValueByIndex(dcls, Variant(fTargetDataClass->GetID()), false);
}

void TOCRTemplates::BeforeOpen(RefPtr<ICondition>& condition, RefPtr<ISorting>& sorting) {
  TDataRecords::BeforeOpen(condition, sorting);
  if (fTargetDataClass && condition) {
    // And() joins only to something already there: with Count() 0 the DCLS test stands alone, with
    // 1 it is joined to the existing condition.
    if (condition->Count() > 0) condition->And();
    condition->Where("DCLS", coEqual, Variant(fTargetDataClass->GetID()), false);
  }
  if (sorting) sorting->Add("NAME", "asc");
}

RefPtr<TOCRTemplates> TOCRTemplates::Opened(TRecordSession* session, TDataClass* targetDataClass) {
  RefPtr<TOCRTemplates> list(New<TOCRTemplates>(session, targetDataClass));
  list->Open();
  return list;
}

}  // namespace velmoran
