// The services of a data record that its save and delete roads use: the record's own
// server transaction, loading, replacing, the record hash and integrity check, the cache
// folder, and copying one record into another.
#include "client/records/change_log/log_changes.h"
#include "client/records/classes/data_class.h"
#include "client/records/core/data_record.h"
#include "client/records/record/generator_info.h"
#include "client/records/core/own_transaction.h"
#include "client/records/core/record_cache_path.h"
#include "client/records/record/record_hash.h"
#include "client/records/record/record_storage.h"
#include "client/records/relations/data_record_detail_relations.h"
#include "client/records/relations/data_record_lookup_relations.h"
#include "client/records/versions/record_versions.h"
#include "common/services/environment.h"

namespace velmoran {

// ---- Transaction --------------------------------------------------------------------------------

RefPtr<ITransaction> TDataRecord::GetTransaction() const {
  if (IDataRecordList* list = DataRecords())
    if (RefPtr<ITransaction> t = list->GetTransaction()) return t;
  return fTransaction;
}

void TDataRecord::SetTransaction(ITransaction* value) {
  if (!GetTransaction()) fTransaction = value;
}

int64_t TDataRecord::TransactionID() const {
  RefPtr<ITransaction> t = GetTransaction();
  return t ? t->ID() : 0;
}

RefPtr<ITransaction> TDataRecord::StartTransaction() {
  if (!GetTransaction() && !fDataClass->IsMemoryClass())
    StartOwnTransaction(*fRecordSession, fTransaction, fTransactionOwner);
  return fTransaction;
}

void TDataRecord::CommitTransaction() {
  if (!fDataClass->IsMemoryClass()) EndOwnTransaction(fTransaction, fTransactionOwner, true, fTransactionChanges);
}

void TDataRecord::RollbackTransaction() {
  if (!fDataClass->IsMemoryClass()) EndOwnTransaction(fTransaction, fTransactionOwner, false, fTransactionChanges);
}

// Follows GetTransaction: the list's transaction when it gives one, else the record's own.
TTransactionChanges* TDataRecord::OwnTransactionChanges() {
  if (IDataRecordList* list = DataRecords())
    if (list->GetTransaction()) return list->OwnTransactionChanges();
  return fTransaction && fTransactionOwner ? &fTransactionChanges : nullptr;
}

// ---- Reading and replacing ----------------------------------------------------------------------

void TDataRecord::Load(IData* data, int32_t index) {
  TRecord::Load(data, index);
  SetStorageSource(data->GetSource());
}

RefPtr<IStorage> TDataRecord::GetStorage() {
  if (!fStorage && fStorageSource) {
    fStorage = StorageOfSource(*fDataClass, *fStorageSource);
    fStorageSource.reset();
  }
  if (!fStorage) fStorage = fDataClass->GetPrimaryStorage();
  return fStorage;
}

void TDataRecord::Refresh() {
  // Only the files, and only when they were read: they are read again from the server.
  if (auto* files = dynamic_cast<TRecords*>(fFiles.get()); files && files->IsOpened()) files->Refresh(true);
}

void TDataRecord::Replace(TDataRecord* withRecord, bool takeOverDetails) {
  CheckRight("w", true);
  fRecordSession->op()->RecordReplace(GetTransaction().get(), fDataClass, ID(), withRecord->ID(), takeOverDetails);
}

// ---- Hash and integrity -------------------------------------------------------------------------

std::string TDataRecord::CalcRecordHash() const {
  return RecordValuesHash(*this, fDataClass->FieldIndex(TSystemField::RHASH));
}

bool TDataRecord::CheckIntegrity() const {
  if (!fDataClass || fDataClass->FieldIndex(TSystemField::RHASH) < 0 || Status() != usUnmodified) return true;
  return GetHash() == CalcRecordHash();
}

// ---- Cache folder -------------------------------------------------------------------------------

// Every name below the cache root comes from the server and is confined to its parent
// folder (client/records/core/record_cache_path.h).
std::string TDataRecord::CacheDir() {
  std::string parent;
  IDataRecordList* list = DataRecords();
  if (TDataRecord* master = MasterRecord())
    parent = CacheSubFolder(master->CacheDir(), list->MasterRelationLabel());
  else
    parent = CacheSubFolder(Environment().CacheRootDir(), fDataClass->GetLabel());
  const std::string caption = GetCaption();
  return CacheSubFolder(parent, caption.empty() ? ID() : caption);
}

std::string TDataRecord::FilesCacheDir() { return CacheDir(); }

// ---- Copying ------------------------------------------------------------------------------------

void TDataRecord::Assign(TRecord* source) {
  auto* from = dynamic_cast<TDataRecord*>(source);
  if (!from) throw Exception((source ? source->ClassName() : std::string("nil")) + " cannot be assigned to TDataRecord");
  VELMORAN_ASSERT(from->fDataClass->GetName() == fDataClass->GetName(),
                  "Records.Assign accepts only records of the same Data Class!");
  TRecord::Assign(source);
  fOwner = from->fOwner;
  fCreator = from->fCreator;
  fModifier = from->fModifier;
  fExclusivelyLocked = from->fExclusivelyLocked;
  // The source's transaction is taken but never owned: only the record that started a
  // transaction ends it, so a record that owned one of its own no longer does.
  if (fTransaction != from->fTransaction) fTransactionOwner = false;
  fTransaction = from->fTransaction;
  if (TDataRecordsOptions* options = from->OptionsOrNull())
    GetOptions()->Assign(*options);
  else
    fOptions = nullptr;
  // The detail relations take copies of the source's detail records; relations made here
  // follow the source's, without the set-up from the class.
  if (from->fDetailRelations) {
    if (!fDetailRelations) {
      fDetailRelations = New<TDataRecordDetailRelations>(this);
      for (int32_t k = 0; k < from->fDetailRelations->Count(); ++k) {
        TDataRecordDetailRelation* theirs = from->fDetailRelations->Get(k);
        fDetailRelations->Add(theirs->Type(), theirs->DataClass(), theirs->Name(), theirs->Label(),
                              theirs->Rule().get(), theirs->Sort().get());
      }
    }
    if (fDetailRelations->Count() == from->fDetailRelations->Count())
      fDetailRelations->CopyDetailRecords(from->fDetailRelations.get());
  } else if (fDetailRelations) {
    fDetailRelations->Clear();
  }
  if (from->fLookupInfos)
    GetLookupInfos()->CopyLookupRecords(from->fLookupInfos.get());
  else if (fLookupInfos)
    fLookupInfos->CopyLookupRecords(nullptr);
  if (from->fGeneratorInfos)
    GetGeneratorInfos()->Assign(*from->fGeneratorInfos);
  else if (fGeneratorInfos)
    fGeneratorInfos->Clear();
  AssignCompanions(*from);
}

// The notes, the change log and, for documents, the version creator, the files, the
// check-out user and the versions: each takes the source's when the source has them (made
// here when needed, without reading them), else is emptied when this record has them.
void TDataRecord::AssignCompanions(TDataRecord& from) {
  if (from.fRemarks) {
    if (TRecords* remarks = GetRemarks()) remarks->Assign(from.fRemarks.get());
  } else if (fRemarks) {
    fRemarks->Clear();
  }
  if (from.fLogChanges) {
    if (!fLogChanges) fLogChanges = New<TLogChanges>(fRecordSession, this);
    fLogChanges->Assign(from.fLogChanges.get());
  } else if (fLogChanges) {
    fLogChanges->Clear();
  }
  if (!fDataClass->IsDocumentClass()) return;
  fVersionCreator = from.fVersionCreator;
  if (auto* theirs = dynamic_cast<TRecords*>(from.fFiles.get())) {
    if (auto* mine = dynamic_cast<TRecords*>(Files().get()); mine && mine != theirs) mine->Assign(theirs);
  } else if (auto* mine = dynamic_cast<TRecords*>(fFiles.get())) {
    mine->Clear();
  }
  fCheckOutUser = from.fCheckOutUser;
  if (from.fVersions) {
    if (!fVersions) fVersions = RefPtr<TRecords>(New<TDataRecordVersions>(fRecordSession, this));
    fVersions->Assign(from.fVersions.get());
  } else if (fVersions) {
    fVersions->Clear();
  }
}

void TDataRecord::Copy(TRecord* source) {
  TRecord::Copy(source);
  auto* from = dynamic_cast<TDataRecord*>(source);
  if (!from)
    throw Exception("Cannot copy from " + (source ? source->ClassName() : std::string("nil")) + " to TDataRecord");
  if (from == this) return;
  GetDetailRelations()->CopyDetailRecords(from->GetDetailRelations());
  // A document takes the source's files as well.
  if (fDataClass->IsDocumentClass())
    if (auto* theirs = dynamic_cast<TRecords*>(from->Files().get()))
      if (auto* mine = dynamic_cast<TRecords*>(Files().get()); mine && mine != theirs) mine->Copy(theirs);
}

}  // namespace velmoran
