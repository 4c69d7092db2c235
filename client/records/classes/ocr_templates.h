// TOCRTemplates: the OCR templates of one data class, records of the server class
// "SYS$OCR" whose DCLS names the class (its ID), read sorted by NAME ascending. A template
// added to the list belongs to the list's class (DCLS set without change marks). Without a
// target class the list reads every template. The session must know "SYS$OCR"; otherwise the
// list cannot be made ("The data class SYS$OCR is not known to the session.").
//
// Ownership: the list does not count its target class.
// Threads: one thread at a time, as every record list.
#pragma once

#include "client/records/classes/data_class.h"
#include "client/records/list/data_records.h"

namespace velmoran {

class TOCRTemplates : public TDataRecords {
public:
  TOCRTemplates(TRecordSession* session, TDataClass* targetDataClass);

  TDataClass* TargetDataClass() const noexcept { return fTargetDataClass; }
  RefPtr<TRecords> CreateRecords() override;
  void AfterAdd(TRecord* record) override;

  // A new list of the class's templates, opened.
  static RefPtr<TOCRTemplates> Opened(TRecordSession* session, TDataClass* targetDataClass);

protected:
  void BeforeOpen(RefPtr<ICondition>& condition, RefPtr<ISorting>& sorting) override;

private:
  TDataClass* fTargetDataClass;  // not counted
};

}  // namespace velmoran
