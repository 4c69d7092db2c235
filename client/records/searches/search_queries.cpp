/*
 * Builds, copies, loads, saves and runs a tree of search queries in which levels and queries
 * alternate: a level holds queries, and a query may hold one further level. A query reaches its
 * session, search and loading state through its level, so most lookups climb the tree, while
 * clearing, copying and checking go down it. Setters and the change handlers of condition, sorting
 * and grouping end in Changed, which marks the levels upwards. A run starts at the top level,
 * checks the needed values first, then lets its queries build and open a fresh record list one
 * after the other.
 */
#include "client/records/searches/search_queries.h"
#include "client/records/classes/data_class.h"
#include "client/records/contracts/client_messages.h"

#include <algorithm>
#include <cctype>

#include "client/records/classes/data_classes.h"
#include "client/records/searches/search.h"
#include "common/base/base_error.h"
#include "common/base/string_helpers.h"
#include "common/serialization/serialization_helpers.h"
#include "common/services/guid.h"

namespace velmoran {

namespace {

// Writing drops defaults and empty values, so a reader must find the same defaults in a new query:
// an absent "Limit" means 0, whereas the 5000 set by Clear is written out.
constexpr TSerializationOptions kWriteOptions = soPreferText | soIgnoreDefaults | soIgnoreEmptyValues | soJSON;
constexpr TSerializationOptions kReadOptions = soPreferText | soJSON;
// Clear sets this limit, and SetDataClass reaches Clear when the class changes. A query made by
// the level's Add therefore starts with limit 0 from its constructor and ends with 5000.
constexpr int32_t kClearedLimit = 5000;

std::string LowerCaseGuid() {
  std::string id = NewGuid();
  std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return id;
}

// Gives null alike for no session, no class list and an unknown name, so callers have one case to
// test. The first class with the name wins.
IDataClass* ClassNamed(TRecordSession* session, const std::string& name) {
  TDataClasses* classes = session ? session->GetDataClasses() : nullptr;
  if (!classes) return nullptr;
  for (int32_t i = 0; i < classes->Count(); ++i)
    if (classes->Get(i)->GetName() == name) return classes->Get(i);
  return nullptr;
}

// A setter's step: stores the value and marks the query only when it differs.
template <class T>
bool Store(T& field, T value) {
  // Equal values return before the move, so writing back the same text leaves the modified mark
  // alone.
  if (field == value) return false;
  field = std::move(value);
  return true;
}

}  // namespace

// --- TSearchQuery

TSearchQuery::TSearchQuery(TCollection* collection) : TOrvCollectionItem(collection) {
  fID = LowerCaseGuid();
  // The counter only goes up, also when queries are removed: after Query0 and Query1 are cleared,
  // the next one is Query2. The name is written straight to the field, so making a query marks
  // nothing here.
  if (auto* level = dynamic_cast<TSearchQueries*>(collection)) fName = "Query" + std::to_string(level->fNextNumber++);
  fCondition = New<TCondition>();
  fSorting = New<TSorting>();
  fGrouping = New<TGrouping>();
  // The handlers capture this, so they hold only as long as the query lives; the destructor takes
  // them off again.
  fCondition->SetOnChange([this](TObject*) { Changed(); });
  fSorting->SetOnChange([this](TObject*) { Changed(); });
  fGrouping->SetOnChange([this](TObject*) { Changed(); });
}

// Sets no identifier and no change handlers. The constructor that takes a data class delegates
// here and adds both afterwards.
TSearchQuery::TSearchQuery(TObject* parent) : TOrvCollectionItem(parent) {
  fCondition = New<TCondition>();
  fSorting = New<TSorting>();
  fGrouping = New<TGrouping>();
}

// The delegated constructor has already finished when the assertion is tested. If it fails, C++
// runs the destructor, which needs the condition, sorting and grouping made there.
TSearchQuery::TSearchQuery(IDataClass* dataClass) : TSearchQuery(static_cast<TObject*>(nullptr)) {
  VELMORAN_ASSERT(dataClass != nullptr, "Cannot create SearchQuery without a data class!");
  fID = LowerCaseGuid();
  // There is no level to ask for a session, so it is taken from the class's own record. A class
  // that is no TDataRecord leaves fSession null, and later lookups by name then find nothing.
  if (auto* record = dynamic_cast<TDataRecord*>(dataClass)) fSession = record->RecordSession();
  fCondition->SetOnChange([this](TObject*) { Changed(); });
  fSorting->SetOnChange([this](TObject*) { Changed(); });
  fGrouping->SetOnChange([this](TObject*) { Changed(); });
  SetDataClass(dataClass);
}

// The three parts are counted and may outlive the query if somebody else holds them. Without this
// reset a later change would call into a destroyed query.
TSearchQuery::~TSearchQuery() {
  fCondition->SetOnChange(nullptr);
  fSorting->SetOnChange(nullptr);
  fGrouping->SetOnChange(nullptr);
  if (fRecords) fRecords->Close();
}

const TPropertyTable& TSearchQuery::PropertyTable() {
  // "DataClassName" stands before "SubQueries" because its setter clears the sub-queries; set
  // after them, a differing name would empty the level just read. It goes through SetDataClassName
  // and not SetDataClass, so no default condition gets mixed into the stored one.
  static const TPropertyTable table(
      nullptr,
      {
          Property<&TSearchQuery::fType>("Type").Default(qtNormal),
          Property<&TSearchQuery::fID>("ID"),
          Property<&TSearchQuery::GetName, &TSearchQuery::SetName>("Name"),
          Property<&TSearchQuery::GetLabel, &TSearchQuery::SetLabel>("Label"),
          Property<&TSearchQuery::GetDataClassName, &TSearchQuery::SetDataClassName>("DataClassName"),
          Property<&TSearchQuery::GetSearchArchive, &TSearchQuery::SetSearchArchive>("SearchArchive").Default(0),
          Property<&TSearchQuery::fCondition>("Condition").ReadOnly(),
          Property<&TSearchQuery::GetSubQueries>("SubQueries"),
          // Two keys for the limit: either alone sets it, so the absent one does not reset it
          // (a query read from text is new, with limit 0, when neither is there).
          Property<&TSearchQuery::GetLimit, &TSearchQuery::SetLimit>("MaxRecordCount").Default(0).KeepWhenAbsent(),
          Property<&TSearchQuery::GetLimit, &TSearchQuery::SetLimit>("Limit").Default(0).KeepWhenAbsent(),
          Property<&TSearchQuery::GetOffset, &TSearchQuery::SetOffset>("Offset").Default(0),
          Property<&TSearchQuery::fSorting>("Sorting").ReadOnly(),
          Property<&TSearchQuery::fGrouping>("Grouping").ReadOnly(),
          Property<&TSearchQuery::GetHavingCondition, &TSearchQuery::SetHavingCondition>("HavingCondition"),
          Property<&TSearchQuery::GetDistinct, &TSearchQuery::SetDistinct>("Distinct").Default(0),
      });
  return table;
}

void TSearchQuery::SetName(std::string value) {
  if (Store(fName, std::move(value))) Changed();
}
void TSearchQuery::SetLabel(std::string value) {
  if (Store(fLabel, std::move(value))) Changed();
}
void TSearchQuery::SetHavingCondition(std::string value) {
  if (Store(fHavingCondition, std::move(value))) Changed();
}
void TSearchQuery::SetSearchArchive(bool value) {
  if (Store(fSearchArchive, value)) Changed();
}
void TSearchQuery::SetLimit(int32_t value) {
  if (Store(fLimit, value)) Changed();
}
void TSearchQuery::SetOffset(int32_t value) {
  if (Store(fOffset, value)) Changed();
}
void TSearchQuery::SetDistinct(bool value) {
  if (Store(fDistinct, value)) Changed();
}

void TSearchQuery::SetSorting(ISorting* value) {
  // Copies into the existing object instead of replacing it, so the change handler stays attached
  // and pointers handed out by GetSorting stay valid.
  fSorting->Assign(value);
  Changed();
}
void TSearchQuery::SetGrouping(IGrouping* value) {
  fGrouping->Assign(value);
  Changed();
}

// Condition, limit, name and label stay as they are, unlike in SetDataClass. That lets Assign and
// the serializer set the class name without losing the values they set around it.
void TSearchQuery::SetDataClassName(std::string value) {
  if (value == fDataClassName) return;
  fDataClass = nullptr;
  fDataClassName = std::move(value);
  if (fSubQueries) fSubQueries->Clear();
  Changed();
}

IDataClass* TSearchQuery::GetDataClass() {
  // A failed lookup is not remembered: the next call tries again, so a class that joins the
  // session's list later is still found.
  if (!fDataClass && Session()) fDataClass = ClassNamed(Session(), fDataClassName);
  return fDataClass.get();
}

TClassDefinition* TSearchQuery::GetDataClassDefinition() {
  IDataClass* dataClass = GetDataClass();
  return dataClass ? dataClass->GetDefinition() : nullptr;
}

void TSearchQuery::SetDataClass(IDataClass* dataClass) {
  if (fSubQueries) fSubQueries->Clear();
  if (!dataClass) {
    fDataClass = nullptr;
    fDataClassName.clear();
    return;
  }
  // Compares with the resolved class, not with fDataClassName. A query that has the name but has
  // not resolved it yet goes through the whole rebuild below.
  if (fDataClass && fDataClass->GetName() == dataClass->GetName()) return;
  // Must come before the new values are set, since it empties the condition and forgets the class.
  // CreateDefaultCondition only adds items and relies on this.
  Clear();
  fDataClass = nullptr;
  fDataClassName = dataClass->GetName();
  SetName(dataClass->GetName());
  SetLabel(dataClass->GetLabel());
  fDataClass = dataClass;
  // The text is looked for anywhere in the label, so a generated label is replaced again: with a
  // second class labelled "Invoices", "New Search on Orders" becomes "New Search on Invoices". A
  // label without "New Search" is left alone.
  TSearch* search = GetSearch();
  if (search && GetIsRoot() && search->GetLabel().find("New Search") != std::string::npos && search->IsEditing())
    search->SetLabel("New Search on " + fLabel);
  CreateDefaultCondition();
}

void TSearchQuery::CreateDefaultCondition() {
  IDataClass* dataClass = GetDataClass();
  TClassFields* fields = dataClass ? dataClass->GetNormalizedFields() : nullptr;
  if (!fields) return;
  for (int32_t i = 0; i < fields->Count(); ++i) {
    TClassField* field = fields->Get(i);
    if (field->IsSystem() || !field->VisibilityFlags().Contains(TDataClassField::inSearch)) continue;
    // Called before each item, the first included, so that the items are joined with AND.
    fCondition->And();
    RefPtr<IConditionItem> item = fCondition->Add();
    item->SetLabel(field->GetLabel());
    item->SetFieldName(field->GetName());
    const TFieldDataType type = field->GetDataType();
    // Text fields look for a part of the value, other types for the exact value: a dtVarString
    // field gets coContaining, a numeric one coEqual.
    item->SetOperator(type == dtFixString || type == dtVarString ? coContaining : coEqual);
    // The parameter bears the field's name and an empty Variant, which is the place for the value
    // to search for.
    item->GetParams()->Add(field->GetName(), Variant());
  }
}

// Null for a query without level; the tree methods below test for it and then answer null, false
// or, for the session, fSession.
TSearchQueries* TSearchQuery::GetQueries() const noexcept { return dynamic_cast<TSearchQueries*>(Collection()); }

TSearchQuery* TSearchQuery::GetParentQuery() const noexcept {
  TSearchQueries* level = GetQueries();
  return level ? level->ParentQuery() : nullptr;
}

TSearch* TSearchQuery::GetSearch() const noexcept {
  TSearchQueries* level = GetQueries();
  return level ? level->Search() : nullptr;
}

TRecordSession* TSearchQuery::Session() const noexcept {
  TSearchQueries* level = GetQueries();
  return level ? level->Session() : fSession;
}

bool TSearchQuery::GetLoading() const noexcept {
  TSearchQueries* level = GetQueries();
  return level && level->GetLoading();
}

bool TSearchQuery::GetHasSubQueries() const noexcept { return fSubQueries && fSubQueries->Count() > 0; }

// Asking makes an empty level even on a const query. GetHasSubQueries answers without making one.
TSearchQueries* TSearchQuery::GetSubQueries() const {
  if (!fSubQueries)
    fSubQueries = std::make_unique<TSearchQueries>(Session(), GetSearch(), const_cast<TSearchQuery*>(this));
  return fSubQueries.get();
}

// A query "Items" below a top-level query "Orders" gives "Orders/Items".
std::string TSearchQuery::GetDisplayPath() const {
  TSearchQuery* parent = GetParentQuery();
  return parent ? parent->GetDisplayPath() + "/" + fLabel : fLabel;
}

void TSearchQuery::CheckMustConditionNeedsValue() {
  if (GetMustConditionNeedsValue())
    throw EClientError("TSearchQuery", "CheckMustConditionNeedsValue", -1, esWarning, SViewConditionFieldMissingNamed,
                       {Variant(fLabel)});
  // Uses the field and not GetSubQueries, so a check makes no empty levels. The first query with a
  // missing value ends the walk.
  if (fSubQueries)
    for (TSearchQuery* query : *fSubQueries) query->CheckMustConditionNeedsValue();
}

TDataRecords* TSearchQuery::GetRecords() const {
  if (!fRecords && fType != qtNormal)
    throw Exception(
        "TSearchQuery.Records on sub or detail queries are initialized only after calling Execute method!!!");
  return fRecords.get();
}

void TSearchQuery::Execute(bool clearCache) {
  // Opening the list may call back into this query. The flag turns a nested run into nothing and
  // also keeps ClearResults from dropping the list that is being opened.
  if (fExecuting) return;
  VELMORAN_ASSERT(fType == qtNormal, "TSearchQuery.Execute must NOT be called on sub or detail queries!!!");
  fExecuting = true;
  try {
    // The new list replaces the old one before the values are checked, so after a failed check the
    // former result is gone and GetRecords gives a list that was not opened.
    InitQueryRecords();
    CheckMustConditionNeedsValue();
    if (clearCache) fRecords->ClearCache(false);
    fRecords->Open();
  } catch (...) {
    fExecuting = false;
    throw;
  }
  fExecuting = false;
}

// A TDataRecordsClass is called like a function that makes the list, hence the address of
// NewPlainDataRecords as the last choice.
TDataRecordsClass TSearchQuery::GetDataRecordsClass() const noexcept {
  if (fDataRecordsClass) return fDataRecordsClass;
  if (TSearch* search = GetSearch(); search && search->DataRecordsClass()) return search->DataRecordsClass();
  return &NewPlainDataRecords;
}

void TSearchQuery::InitQueryRecords() {
  // The old list goes before the class is looked up, so a query whose class cannot be resolved is
  // left without a result instead of with an outdated one.
  if (fRecords) {
    fRecords->Close();
    fRecords = nullptr;
  }
  IDataClass* dataClass = GetDataClass();
  if (!dataClass)
    throw EClientError("TSearchQuery", "InitQueryRecords", -1, esError,
                       "The data class \"%s\" of the query \"%s\" cannot be found.",
                       {Variant(fDataClassName), Variant(fLabel)});
  // Rights denied on the list that holds the search are handed on to the result list. A search in
  // no list, or a query without a search, hands on an empty set.
  TRights denied;
  if (TSearch* search = GetSearch())
    if (IDataRecordList* holder = search->DataRecords()) denied = holder->DataDenyRights();
  fRecords = GetDataRecordsClass()(Session(), dataClass, denied);
  fRecords->SetName(fName);
  fRecords->SetLabel(fLabel);
  fRecords->Options()->MaxRecordCount = fLimit;
  fRecords->SetSearchArchive(fSearchArchive);
  // The list gets a copy of the condition, so editing the query afterwards does not alter a list
  // already made; the next run picks the changes up.
  fRecords->GetCondition()->Assign(fCondition.get());
  if (fSorting->Count() > 0) fRecords->SetSorting(fSorting.get());
}

void TSearchQuery::ClearResults() {
  if (fExecuting) return;
  if (fSubQueries) fSubQueries->ClearResults();
  if (fRecords) {
    fRecords->Close();
    fRecords = nullptr;
  }
}

TClassFields* TSearchQuery::GetQueryFields() {
  if (fQueryFields) return fQueryFields.get();
  IDataClass* dataClass = GetDataClass();
  TClassFields* fields = dataClass ? dataClass->GetNormalizedFields() : nullptr;
  if (!fields) return nullptr;
  // Filled as a local first and stored at the end, so a failure on the way leaves no half-filled
  // set to be taken for the finished one.
  auto made = std::make_unique<TClassFields>(dataClass->GetName(), false);
  for (int32_t i = 0; i < fields->Count(); ++i) {
    TClassField* field = fields->Get(i);
    const TDataClassField::Visibility visibility = field->VisibilityFlags();
    if (visibility.Contains(TDataClassField::inResult) || visibility.Contains(TDataClassField::inSearch))
      made->Add(field);
  }
  fQueryFields = std::move(made);
  return fQueryFields.get();
}

// Name, label, sorting, grouping, having condition, offset and the distinct and archive switches
// stay. During a run ClearResults does nothing, so the list survives while the rest is emptied.
// The limit is written past its setter.
void TSearchQuery::Clear() {
  ClearResults();
  fCondition->Clear();
  if (fSubQueries) fSubQueries->Clear();
  fQueryFields.reset();
  fDataClass = nullptr;
  fLimit = kClearedLimit;
}

void TSearchQuery::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TSearchQuery*>(source);
  if (!other) return TOrvCollectionItem::Assign(source);
  // The copy bears the source's identifier, so GetByID finds it under the same ID in the copied
  // tree.
  fID = other->fID;
  SetName(other->fName);
  SetLabel(other->fLabel);
  fType = other->fType;
  // Has to precede the copy of the sub-queries, because a changed class name clears them.
  SetDataClassName(other->fDataClassName);
  fCondition->Assign(other->fCondition.get());
  fSorting->Assign(other->fSorting.get());
  fGrouping->Assign(other->fGrouping.get());
  SetHavingCondition(other->fHavingCondition);
  SetLimit(other->fLimit);
  SetOffset(other->fOffset);
  SetDistinct(other->fDistinct);
  // Copying a level calls Assign for its queries in turn, so the whole subtree is copied. A source
  // without a level removes this one's instead of leaving old sub-queries behind.
  if (other->fSubQueries)
    GetSubQueries()->Assign(other->fSubQueries.get());
  else
    fSubQueries.reset();
}

void TSearchQuery::SetModified(bool value) {
  if (TSearchQueries* level = GetQueries()) level->SetModified(value);
}

// --- TSearchQueries

TSearchQueries::TSearchQueries(TRecordSession* session, TSearch* search, TSearchQuery* parentQuery)
    : TOrvCollection<TSearchQuery>(parentQuery), fParentQuery(parentQuery), fSearch(search), fSession(session) {}

TSearchQueries::~TSearchQueries() {
  // The handlers hear of the going level; what they raise cannot leave a destructor.
  try {
    if (fOnDestroy) fOnDestroy(this);
  } catch (...) {
  }
  // A block of its own, so that a failure of the destroy handler does not keep the clear handler
  // from being called.
  try {
    if (fOnClear) fOnClear(this);
  } catch (...) {
  }
  // The base's Clear, since the level's own would call the clear handler a second time. Emptying
  // here lets the queries go while the level they point to still has its members.
  TOrvCollection<TSearchQuery>::Clear();
}

TSearchQuery* TSearchQueries::Add(IDataClass* dataClass, IStorage*) {
  VELMORAN_ASSERT(dataClass != nullptr, "Data class is not set to a query in (Queries.Add...)!");
  // The base makes the query with the name "Query<n>"; SetDataClass then replaces the name with
  // the class's, sets the limit to 5000 and builds the default condition.
  TSearchQuery* query = TOrvCollection<TSearchQuery>::Add();
  query->SetType(fParentQuery ? qtSubqry : qtNormal);
  query->SetDataClass(dataClass);
  SetModified(true);
  return query;
}

TSearchQuery* TSearchQueries::Add(const std::string& dataClassName, IStorage* storage) {
  return Add(ClassNamed(fSession, dataClassName), storage);
}

TSearchQuery* TSearchQueries::GetByDataClassName(const std::string& name) const {
  for (TSearchQuery* query : *this)
    if (query->GetDataClassName() == name) return query;
  return nullptr;
}

TSearchQuery* TSearchQueries::GetByDataClassName(IDataClass* dataClass) const {
  return dataClass ? GetByDataClassName(dataClass->GetName()) : nullptr;
}

TSearchQuery* TSearchQueries::GetByID(const std::string& id) const {
  for (TSearchQuery* query : *this)
    if (AnsiSameText(query->ID(), id)) return query;
  return nullptr;
}

// Queries take the name of their class, so two queries of one class share it until renamed; the
// first in order is found.
TSearchQuery* TSearchQueries::GetByName(const std::string& name) const {
  for (TSearchQuery* query : *this)
    if (AnsiSameText(query->GetName(), name)) return query;
  return nullptr;
}

// Climbs by turns, level to parent query to that query's level, and ends at the level without a
// parent query. A change two levels down thus marks three levels.
void TSearchQueries::SetModified(bool value) {
  if (GetLoading()) return;
  fIsModified = value;
  if (fParentQuery) fParentQuery->SetModified(value);
}

bool TSearchQueries::GetLoading() const noexcept {
  if (fLoading || IsLoading()) return true;
  // A lower level read as part of a larger text does not have fLoading set by LoadFromStream; it
  // learns of the load by asking upwards.
  return fParentQuery && fParentQuery->GetLoading();
}

void TSearchQueries::LoadFromStream(TStream& stream) {
  // The setters run during the read would otherwise mark this level and those above as modified.
  fLoading = true;
  try {
    // Counts what is left, not the whole size: a stream of 120 bytes at position 120 gives 0 and
    // empties the level, without the serializer having to read an empty text.
    if (stream.Size() - stream.Position() <= 0)
      Clear();
    else
      TOrvCollection<TSearchQuery>::LoadFromStream(stream, kReadOptions);
  } catch (...) {
    // Both flags are reset before the failure goes on, or the level would ignore later changes as
    // if still loading. Queries read or removed by then are not restored.
    fLoading = false;
    fIsModified = false;
    throw;
  }
  fLoading = false;
  fIsModified = false;
}

void TSearchQueries::SaveToStream(TStream& stream) {
  TOrvCollection<TSearchQuery>::SaveToStream(stream, kWriteOptions);
}

std::string TSearchQueries::ToJSON() { return ToString(kWriteOptions); }

void TSearchQueries::Clear() {
  // The handler runs while the queries are still there, so it can look at them. If it raises,
  // nothing is removed.
  if (fOnClear) fOnClear(this);
  TOrvCollection<TSearchQuery>::Clear();
}

void TSearchQueries::ClearResults() {
  // Keeps a handler called during a run from dropping the results of queries that have already
  // finished.
  if (fExecuting) return;
  for (TSearchQuery* query : *this) query->ClearResults();
}

void TSearchQueries::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TSearchQueries*>(source);
  if (!other) {
    TOrvCollection<TSearchQuery>::Assign(source);
    return;
  }
  TOrvCollection<TSearchQuery>::Clear();
  // Each new query first uses up a running number and then takes the source's name. After copying
  // two queries into a fresh level, the next new one is Query2.
  for (TSearchQuery* query : *other) TOrvCollection<TSearchQuery>::Add()->Assign(query);
}

void TSearchQueries::CheckMustConditionNeedsValue() {
  for (TSearchQuery* query : *this) query->CheckMustConditionNeedsValue();
}

void TSearchQueries::Execute() {
  if (fExecuting) return;
  fExecuting = true;
  try {
    // Checking the whole level first means that a value missing in the third query stops the run
    // before the first has opened its list.
    CheckMustConditionNeedsValue();
    for (TSearchQuery* query : *this) {
      // The handler may still change the query; its own Execute checks the needed values again, so
      // a value cleared here is noticed.
      if (fOnBeforeQueryExecute) fOnBeforeQueryExecute(query);
      query->Execute(true);
      if (fOnAfterQueryExecute) fOnAfterQueryExecute(query);
    }
  } catch (...) {
    // Queries that ran before the failure keep their results, the later ones are not started, and
    // the failing one gets no after-execute call.
    fExecuting = false;
    throw;
  }
  fExecuting = false;
}

}  // namespace velmoran
