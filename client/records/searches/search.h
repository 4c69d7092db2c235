// Saved searches: records of the system class "SYS$SEARCH" that a user keeps on the server.
// TSearch is the record (NAME, LABEL, DESCRIPTION, CAT, ICON, MON, FLAGS besides the
// system fields) with its definition, a tree of search queries
// (client/records/searches/search_queries.h); TSearches is the list of them.
//
// A search saves and deletes through the record flow of data records, except that the
// server steps are the search requests: "/search/add" and "/search/edit" carry the
// record's fields with the definition, "/search/delete" the ID. The definition is not part
// of the record's row: it is read with "/search/definition/get" the first time Queries is
// asked for on a stored search, and read again when an edit is cancelled. Before each save
// FLAGS bit 11 (0x800) is set when the definition has more than one top-level query and
// cleared otherwise; the other bits stay, and a changed value travels with an edit.
//
// Ownership: counted records and lists; a search owns its queries.
//
// Threads: one thread at a time.
#pragma once

#include <memory>
#include <string>

#include "client/records/classes/data_record_class.h"
#include "client/records/list/data_records.h"
#include "client/records/core/data_record.h"
#include "client/records/searches/search_queries.h"
#include "common/model/icon_interface.h"

namespace velmoran {

inline constexpr const char* kSearchClassName = "SYS$SEARCH";
inline constexpr int32_t kSearchManyQueriesFlag = 0x800;

class TSearch : public TDataRecord {
public:
  TSearch(TRecordSession* session, IDataClass* dataClass, IRecordList* records);
  ~TSearch() override;

  RefPtr<TRecord> CreateRecord() override;
  std::string ObjectType() const override { return "SEARCH"; }

  // The definition, made on first use; a stored search reads it from the server then.
  TSearchQueries* Queries();
  bool QueriesLoaded() const noexcept { return fQueries != nullptr; }

  // Texts of NAME, LABEL, DESCRIPTION and CAT (empty for no value); setters mark the field.
  std::string GetName() const { return Text(kName); }
  void SetName(const std::string& value) { SetText(kName, value); }
  std::string GetLabel() const { return Text(kLabel); }
  void SetLabel(const std::string& value) { SetText(kLabel, value); }
  std::string GetDescription() const { return Text(kDescription); }
  void SetDescription(const std::string& value) { SetText(kDescription, value); }
  std::string GetCategory() const { return Text(kCategory); }
  void SetCategory(const std::string& value) { SetText(kCategory, value); }
  // The icon that ICON names among the session's icons (ASCII case ignored), kept until
  // ICON names another; null when the session has no icon list or no such icon.
  RefPtr<IIcon> GetIcon();
  // Keeps the icon and writes its name into ICON; null clears ICON.
  void SetIcon(IIcon* icon);
  // MON as an integer (0 for no value).
  int32_t GetMonitorTime() const;
  void SetMonitorTime(int32_t value);

  // The record-list class that the search's queries run with when they name none; null (the
  // default) is the plain TDataRecords, whatever the data class's own list class.
  TDataRecordsClass DataRecordsClass() const noexcept { return fDataRecordsClass; }
  void SetDataRecordsClass(TDataRecordsClass value) noexcept { fDataRecordsClass = value; }

  // Any top-level query needs a value (visible, respectively required) in its condition.
  bool ConditionNeedsValue();
  bool VisibleConditionNeedsValue();
  bool MustConditionNeedsValue();

  // The record's test, or the loaded queries were changed.
  bool IsModified() const override;
  // FLAGS bit 11 from the number of top-level queries, then the record's step.
  void BeforeSave(bool& allowSave) override;
  // A stored search whose queries were loaded reads its definition again, also when only
  // the definition was changed (the record itself unmodified).
  void Cancel() override;
  void AfterCancel() override;
  // Only another search (plain exception "<class> cannot be assigned to TSearch"); takes its
  // record-list class; loaded queries are copied, otherwise this search's are dropped to be
  // read again.
  void Assign(TRecord* source) override;

  void ServerRecordAdd(IParameters* attributes, ILogAttributes* changeLog) override;
  void ServerRecordEdit(IParameters* attributes, bool unlock, bool checkIn, ILogAttributes* changeLog) override;
  void ServerRecordDelete(ILogAttributes* changeLog) override;

private:
  enum TSearchField : uint8_t { kName, kLabel, kDescription, kCategory, kIcon, kMonitorTime, kCount };
  std::string Text(TSearchField field) const;
  void SetText(TSearchField field, const std::string& value);
  // Has a definition on the server: neither new nor a new search given up by a cancel.
  bool IsStoredSearch() const noexcept { return !IsNew() && !IsNewDeleted(); }
  void ReadDefinition();
  void ReloadDefinition();

  std::unique_ptr<TSearchQueries> fQueries;
  TDataRecordsClass fDataRecordsClass = nullptr;
  RefPtr<IIcon> fIcon;
  int32_t fIndex[kCount];
};

class TSearches : public TDataRecords {
public:
  // The session's "SYS$SEARCH" class (EClientError when the session has none), without the
  // archive.
  explicit TSearches(TRecordSession* session);
  TSearches(TRecordSession* session, IDataClass* dataClass);

  std::string ObjectType() const override { return "SEARCH"; }
  RefPtr<TRecord> CreateRecord() override;
  RefPtr<TRecords> CreateRecords() override;
  // NAME becomes the current UTC time as "d-m-yy:h:n:s" and LABEL gets " (copy)" appended,
  // both without marking the fields.
  void AfterAdd(TRecord* record) override;
  // Only another list of searches; plain exception "<class> cannot be assigned to TSearches".
  void Assign(TRecords* source) override;

  TSearch* Get(int32_t index) const { return TRecords::Get<TSearch>(index); }
  // The inherited Add typed as a search, under a name of its own: Add answers RefPtr<TRecord>,
  // and C++ has no covariant smart pointer.
  RefPtr<TSearch> AddSearch() { return RefPtr<TSearch>(static_cast<TSearch*>(Add().get())); }
  // The first search with that ID, respectively NAME (exact); null when none.
  TSearch* GetByID(const std::string& id) const;
  TSearch* GetByName(const std::string& name) const;

protected:
  // The current time in UTC.
  virtual TDateTime NowUTC() const;
};

}  // namespace velmoran
