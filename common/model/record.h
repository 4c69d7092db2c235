// TRecord: the base of every record the client keeps in memory. It holds one value per
// field of its field list, the value each field had before the current edit, a changed
// flag per field, the record status and its ACL text, and runs the edit / save / delete /
// cancel life cycle as template methods: the base does the bookkeeping and raises the
// events (common/model/record_event_dispatcher.h), the virtual hooks let the records of
// data classes, documents and storages check rights, talk to the server and refuse or
// extend each step.
//
// Every event goes first to the record's own dispatcher (when it has one) and then to the
// dispatcher of the list that holds it (when it has one). The record has no event lock of
// its own: the list's lock silences both, except status changes.
//
// Field names are looked up without regard to ASCII letter case; an unknown name raises
// EClientError "Field <name> Does not exist in records.", and an index outside the field
// list raises EListError, so no accessor reaches outside the value arrays.
//
// Back references: the session and the lists are plain pointers, not counted. The record
// names one owning list (Records()); a list holding the record itself that attached it
// earlier is kept behind it, so that when the owner lets go (_LeftList) the ownership
// returns to the list that attached it before and still holds it (the rule is described
// in common/model/records.h). The field list is counted (when it counts references at all).
//
// Threads: a record and its list are used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/base/types.h"
#include "common/base/v8_object.h"
#include "common/base/variant.h"
#include "common/model/data_interface.h"
#include "common/model/record_event_dispatcher.h"
#include "common/model/record_list_link.h"
#include "common/model/record_status.h"
#include "platform/stream.h"

namespace velmoran {

class TClassFields;

// {1787FC5F-FE87-44C3-B515-9C143C8136BB}
inline constexpr const char* IID_IzeqRecord = "{1787FC5F-FE87-44C3-B515-9C143C8136BB}";
// The marker through which lists hold records; _obj yields the record.
class IzeqRecord : public virtual IBaseInterface {};

class TRecord : public Tv8Object, public virtual IEventDispatcherOwner, public virtual IzeqRecord {
public:
  // Takes the read-only and auto-edit switches of the list (without one: writable,
  // auto-edit on); every value Unassigned; status usNew.
  TRecord(TSessionBase* session, TClassFields* fields, IRecordList* records);
  // Raises the destroy event on the record's own dispatcher (listener errors are
  // swallowed here) and frees it.
  ~TRecord() override;

  // --- Virtual operations -----------------------------------------------------------------
  virtual void CalcFields() {}
  // Every value and old value Null, every changed flag false; no events, status kept.
  virtual void Clear();
  virtual RefPtr<TRecord> CreateRecord() = 0;
  virtual void BeforeEdit() {}
  virtual void AfterEdit() {}
  virtual void BeforeSave(bool& allowSave) {}
  virtual void AfterSave(TRecordStatus prevStatus) {}
  virtual void BeforeDelete(bool& allowDelete, bool& keepDeleted) {}
  // Receives the list the record was taken out of (null when it was detached).
  virtual void AfterDelete(IRecordList* records) {}
  virtual void BeforeCancel() {}
  virtual void AfterCancel() {}
  virtual void BeforeDataChange(int32_t fieldIdx, const std::string& fieldName);
  virtual void AfterDataChange(int32_t fieldIdx, const std::string& fieldName);
  virtual bool CalculatingFields() const { return fCalculatingFields > 0; }
  virtual void InitDefaultValues() {}
  // The dispatcher made on the first subscription.
  virtual std::unique_ptr<TRecordEventDispatcher> CreateEventDispatcher();
  // The kind of object ("DATA", "REMARK", ...) and the name of the key field ("ID").
  virtual std::string ObjectType() const = 0;
  virtual std::string KeyField() const = 0;
  // Takes the source's session and status and copies values, changed flags and old values
  // by position.
  virtual void Assign(TRecord* source);
  // Merges the values of the fields the source has under the same name.
  virtual void Copy(TRecord* source);
  // Loads one row of tabular data by field name; the column "ACL" becomes the ACL text.
  virtual void Load(IData* data, int32_t index);
  // Reads the values from a stream written by SaveToStream (common/model/record_stream.h):
  // every value is cleared first, the status stays as it is.
  virtual void LoadFromStream(TStream& stream, TDataSerializationFormat format);
  // Writes the values; the by-name forms write the non-empty values passing the filter,
  // the binary form writes every value. With meta (always in the binary form) the field
  // names travel too.
  virtual void SaveToStream(TStream& stream, TDataSerializationFormat format, bool meta, TClassFieldAttributes filter);
  virtual bool CheckRightSilent(const std::string& right, bool ignoreUnknownRights) { return true; }
  virtual bool CheckRight(const std::string& right, bool ignoreUnknownRights) { return true; }
  virtual bool CheckAnyRight(const std::string& rights, bool ignoreUnknownRights) { return true; }
  virtual void Edit();
  virtual void Save();
  virtual void Delete();
  virtual void Cancel();
  virtual bool IsModified() const { return fStatus == usModified; }
  virtual bool IsChanged() const { return fStatus != usUnmodified; }
  // The list's cache folder, "ID" and the key value, and "/"; empty when detached or when
  // the list has no cache folder. The key value is confined to the list's folder.
  virtual std::string CacheDir();
  // Clears the cache folder through the process-wide cache.
  virtual void ClearCache(bool force);

  // --- Identity ---------------------------------------------------------------------------
  IRecordList* Records() const noexcept { return fRecords; }
  // The record inside a script-facing Variant (an interface or object reference); null
  // when it holds none.
  static TRecord* FromVariant(const Variant& value) noexcept {
    return dynamic_cast<TRecord*>(Tv8Object::FromVariant(value));
  }
  // Sets the owning list directly (the lists that attached the record before stay as
  // they are).
  void _SetRecords(IRecordList* records) noexcept { fRecords = records; }
  // The list holding the record attaches it: it becomes the owner, the previous owner is
  // kept behind it.
  void _AttachTo(IRecordList* list);
  // The list no longer holds the record: when it owned it, the list that attached it
  // before becomes the owner again (null when there is none).
  void _LeftList(IRecordList* list) noexcept;
  // A list takes one more entry of the record (_Hold) or lets one go (_Unhold): each list
  // holding the record, attached or not, hears of every change of its values
  // (IRecordList::RecordValuesChanged), once per entry.
  void _Hold(IRecordList* list);
  void _Unhold(IRecordList* list) noexcept;
  TSessionBase* Session() const noexcept { return fSession; }
  TClassFields* __Fields() const noexcept { return fFields.get(); }
  Variant GetID() { return GetValueByName(KeyField()); }
  void SetID(const Variant& value) { SetValueByName(KeyField(), value); }
  int32_t GetRecordIndex() { return fRecords ? fRecords->IndexOf(this) : -1; }
  int32_t IndexOfField(const std::string& name) const;
  std::string NameOfField(int32_t index) const;
  int32_t FieldCount() const noexcept { return static_cast<int32_t>(fValues.size()); }
  const std::string& Acl() const noexcept { return fAcl; }
  void SetAcl(const std::string& value) { fAcl = value; }

  // --- Values -----------------------------------------------------------------------------
  const Variant& GetValueByIndex(int32_t index) const;
  Variant GetValueByName(const std::string& name) const;
  Variant GetOldValueByName(const std::string& name) const;
  bool GetValueIsChangedByName(const std::string& name) const;
  bool GetValueIsChangedByIndex(int32_t index) const;
  void SetValueIsChangedByIndex(int32_t index, bool value);
  // The values the changed fields had before their change (null for the others), which an
  // edit of only the modified fields compares with; a save clears them. PutBackOldValues gives
  // back ones taken before a save that the server has since undone (a rolled-back
  // transaction), as many as the record has fields.
  const std::vector<Variant>& OldValues() const noexcept { return fOldValues; }
  void PutBackOldValues(const std::vector<Variant>& values);
  // Null, Unassigned, an empty text or a zero date.
  bool IsValueEmpty(int32_t index) const;
  bool IsValueEmpty(const std::string& name) const { return IsValueEmpty(CheckedIndex(name, "IsValueEmpty")); }
  bool IsValueNull(int32_t index) const { return IsValueEmpty(index); }
  bool IsValueNull(const std::string& name) const { return IsValueEmpty(CheckedIndex(name, "IsValueNull")); }
  // The SHA-256 digest of the value.
  std::vector<uint8_t> GetValueHash(int32_t index) const;
  // The full setter. Returns false (and does nothing) for a read-only record and for a
  // value equal to the current one.
  bool SetValueByIndex(int32_t index, const Variant& value) { return SetValueByIndex(index, value, true, true, true, true); }
  bool SetValueByIndex(int32_t index, const Variant& value, bool trackChanges, bool calcFields, bool beforeChange,
                       bool afterChange);
  bool SetValueByName(const std::string& name, const Variant& value);
  // Stores the value without any bookkeeping; with fireEvent raises the after-change event.
  void InternalSetValueByIndex(int32_t index, const Variant& value, bool fireEvent);
  // Converts a value in place to the variant type of a field data type: the conversion TData
  // applies to the values it reads, which a record's own reads from streams apply too.
  static void EnsureValueType(Variant& value, TFieldDataType fieldType, bool preferString);
  // The property of that name on the record's script object (the value as scripts see it),
  // read or written through the binding, which makes the script object first when missing.
  Variant GetJSValueByName(const std::string& name) { return GetScriptMember(name); }
  void SetJSValueByName(const std::string& name, const Variant& value) { SetScriptMember(name, value); }

  // --- State ------------------------------------------------------------------------------
  TRecordStatus Status() const noexcept { return fStatus; }
  bool IsNew() const noexcept { return fStatus == usNew; }
  bool IsDeleted() const noexcept { return fStatus == usDeleted || fStatus == usNewDeleted; }
  bool IsNewDeleted() const noexcept { return fStatus == usNewDeleted; }
  bool IsEditing() const noexcept { return fEditLock > 0; }
  int32_t EditLock() const noexcept { return fEditLock; }
  // false: usUnmodified; true: usModified unless the record is new. Through SetStatus.
  void SetModified(bool value);
  // Stores a different status and raises the status-changed event.
  void SetStatus(TRecordStatus status);
  bool ReadOnly() const noexcept { return fReadOnly; }
  void SetReadOnly(bool value) noexcept { fReadOnly = value; }
  bool AutoEdit() const noexcept { return fAutoEdit; }
  void SetAutoEdit(bool value) noexcept { fAutoEdit = value; }
  void SetCalculatingFields(bool value) noexcept { fCalculatingFields += value ? 1 : -1; }
  // CalcFields and the calculation event, unless a calculation runs already.
  void CalcFieldsSafe();
  // Raises one EClientError listing every mandatory top-level value that is missing.
  void CheckMustFields();
  // Takes the record out of its list; the list's reference passes to the caller.
  RefPtr<TRecord> Detach();
  // Counted strong and weak requests on the record's script object (Tv8Object::MakeStrong).
  void JSMakeStrong() noexcept { MakeStrong(); }
  void JSMakeWeak() noexcept { MakeWeak(); }

  // --- Events and locking -----------------------------------------------------------------
  void Subscribe(IInterface* sync, bool highPriority);
  void Unsubscribe(IInterface* sync);
  TRecordEventDispatcher* EventDispatcher() const noexcept { return fEventDispatcher.get(); }
  // The list's lock; false when detached.
  bool GetLockEvents() override { return fRecords && fRecords->GetLockEvents(); }
  // Forwarded to the list; nothing when detached.
  void SetLockEvents(bool value);
  void LockEvents_();
  void UnlockEvents();

protected:
  // Raises an event on the record's dispatcher and then on the list's.
  template <class F>
  void RaiseEvent(F&& raise) {
    if (fEventDispatcher) raise(*fEventDispatcher);
    if (fRecords)
      if (TRecordEventDispatcher* list = fRecords->ListEventDispatcher()) raise(*list);
  }
  // The end of a save whose exchange succeeded: the save events, the edit lock, the changed
  // flags and old values, the status, AfterSave. sent nil: every field counts as saved;
  // otherwise only the fields whose value still equals the one sent (a save taken apart,
  // during which the script may have changed the record).
  void FinishSave(TRecordStatus prevStatus, const std::vector<Variant>* sent);
  void FinishSave(TRecordStatus prevStatus, const std::vector<Variant>& sent) { FinishSave(prevStatus, &sent); }
  // Sets the status without an event.
  void StoreStatus(TRecordStatus status) noexcept { fStatus = status; }

private:
  friend class TRecords;  // stores the status and the edit lock of records it creates or loads

  void CheckIndex(int32_t index) const;
  int32_t CheckedIndex(const std::string& name, const char* method) const;
  // Takes the record out of its list with the delete events (no hooks).
  void RemoveFromList(IRecordList* list);
  void ResetOldValues();
  bool ListIsCopying() const { return fRecords && fRecords->AssignCopyingData(); }
  // Tells the lists holding the record that the value of the field (-1: of any field) has
  // changed: called by every writer of fValues after the write.
  void ValuesChanged(int32_t field) noexcept;

  std::vector<Variant> fValues;
  std::vector<Variant> fOldValues;
  std::vector<bool> fValueChanged;
  TRecordStatus fStatus = usNew;
  std::string fAcl;
  TSessionBase* fSession;   // not counted
  IRecordList* fRecords;    // not counted; null when detached
  std::vector<IRecordList*> fEarlierOwners;  // not counted; lists that attached it before
  IRecordList* fHolder = nullptr;            // not counted; the first list entry holding it
  std::vector<IRecordList*> fMoreHolders;    // not counted; the other entries, one per entry
  RefPtr<TClassFields> fFields;
  int32_t fEditLock = 0;
  int32_t fCalculatingFields = 0;
  bool fReadOnly = false;
  bool fAutoEdit = true;
  std::unique_ptr<TRecordEventDispatcher> fEventDispatcher;
};

}  // namespace velmoran
