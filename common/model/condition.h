// TCondition: the where-tree that searches, saved searches and field lookups carry to the
// server. A level is an ordered list of TConditionItem; each item compares one field with
// an operator and its own parameters and is joined to the item before it by a bind
// ("and", "or", "and not", "or not"). A bracket item (coOpenBracket) holds a nested level,
// its sub-condition.
//
// Ownership: a level holds its items by reference count; an item holds its parameter list
// and its sub-condition by reference count. The back references (item -> level, nested
// level -> bracket item) are not counted; they are cleared when the holder lets go, so a
// detached item or level never reaches a freed parent.
//
// Modified flag: any change marks the level and every level above it; the change events
// fire from the top level downwards.
//
// Relative dates: GetDateTimeLow / GetDateTimeHi compute the bounds of the relative-date
// operators. Day bounds are taken in local time (weeks start on Monday) and returned in UTC,
// like every record date; the clock is the caller's (the system clock unless one is given).
//
// Threads: a tree is built and read by one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/base/date_time.h"
#include "common/base/interfaced_object.h"
#include "common/model/item_list.h"
#include "common/model/parameters.h"
#include "common/serialization/published_properties.h"
#include "common/serialization/serialization_context.h"
#include "common/base/types.h"
#include "common/base/variant.h"

namespace velmoran {

class TStream;
class IConditionItem;
class TCondition;
class TConditionItem;

// Wildcards of like patterns: any run of characters, and one character.
inline constexpr char PercentWildcard = '%';
inline constexpr char UnderscoreWildcard = '_';

// The operators whose items carry value parameters.
TConditionOperators ConditionOperatorsWithParams() noexcept;
// Whether the operator is one of ConditionOperatorsWithParams.
bool ConditionOperatorHasParams(TConditionOperator op) noexcept;
// The operators whose value is implied (relative periods, until/from, logged user).
bool ConditionOperatorHasImpliedValue(TConditionOperator op) noexcept;
// The operators whose bound parameters SetOperator generates.
bool ConditionOperatorIsRelativeDate(TConditionOperator op) noexcept;

// The clock of the relative dates. Empty members use the system clock and time zone.
struct TConditionClock {
  std::function<TDateTime()> LocalNow;             // the current local time
  std::function<TDateTime(TDateTime)> LocalToUTC;  // a local time in UTC
};

// Makes the serializer write condition operators as their wire keywords ("equal",
// "not equal", ...) and read the keywords and symbols back. Idempotent; the condition,
// filtering and query units call it before they serialize.
void RegisterConditionOperatorKeywords();

class ICondition : public virtual IBaseInterface {
public:
  virtual RefPtr<IConditionItem> GetFieldByDisplayName(const std::string& name, int32_t start = 0) = 0;
  virtual RefPtr<IConditionItem> GetFieldByID(const std::string& id) = 0;
  virtual RefPtr<IConditionItem> GetFieldByName(const std::string& name, int32_t start = 0) = 0;
  virtual RefPtr<IConditionItem> Get(int32_t index) = 0;
  virtual void Assign(ICondition* source) = 0;
  virtual bool IsModified() = 0;
  virtual void IsModified(bool flag) = 0;
  // Merges the parameters of every item with a value into params (which must exist).
  virtual void ToParams(IParameters* params) = 0;
  virtual void FromString(const std::string& text) = 0;
  virtual std::string ToString() = 0;
  virtual RefPtr<ICondition> Where(const std::string& field, TConditionOperator op, IParameters* values,
                                   bool caseInsensitive = false) = 0;
  virtual RefPtr<ICondition> Where(const std::string& field, TConditionOperator op, const Variant& value,
                                   bool caseInsensitive = false) = 0;
  virtual RefPtr<ICondition> Where(const std::string& field, TConditionOperator op, TStream* value,
                                   bool caseInsensitive = false) = 0;
  virtual RefPtr<IConditionItem> Add() = 0;
  virtual void Clear() = 0;
  virtual void ClearUpEmptyFields() = 0;
  virtual RefPtr<ICondition> OpenBracket() = 0;
  virtual RefPtr<ICondition> CloseBracket() = 0;
  virtual RefPtr<ICondition> And() = 0;
  virtual RefPtr<ICondition> AndNot() = 0;
  virtual RefPtr<ICondition> Or() = 0;
  virtual RefPtr<ICondition> OrNot() = 0;
  virtual bool MustConditionNeedsValue() = 0;
  virtual bool ConditionHasValue() = 0;
  virtual bool ConditionNeedsValue() = 0;
  virtual bool VisibleConditionNeedsValue() = 0;
  virtual int32_t VisibleCount() = 0;
  virtual int32_t Count() = 0;
  virtual RefPtr<IConditionItem> FindField(const std::string& name, int32_t start, bool recursive) = 0;
};

class IConditionItem : public virtual IBaseInterface {
public:
  virtual std::string GetBind() = 0;
  virtual bool GetCaseIns() = 0;
  virtual std::string GetClassName() = 0;
  virtual std::string GetFieldName() = 0;
  virtual std::string GetLabel() = 0;
  virtual bool GetMust() = 0;
  virtual TConditionOperator GetOperator() = 0;
  virtual bool GetReadOnly() = 0;
  virtual bool GetReference() = 0;
  virtual bool GetVisible() = 0;
  virtual RefPtr<IParameters> GetParams() = 0;
  virtual void SetParams(IParameters* source) = 0;
  virtual RefPtr<ICondition> GetSubCondition() = 0;
  virtual void SetBind(const std::string& value) = 0;
  virtual void SetClassName(const std::string& value) = 0;
  virtual void SetOperator(TConditionOperator value) = 0;
  virtual void SetFieldName(const std::string& value) = 0;
  virtual void SetLabel(const std::string& value) = 0;
  virtual std::string GetInternalUID() = 0;
  virtual bool IsOperatorStored() = 0;
  virtual void SetReference(bool value) = 0;
  virtual void SetCaseIns(bool value) = 0;
  virtual void SetMust(bool value) = 0;
  virtual void SetReadOnly(bool value) = 0;
  virtual void SetVisible(bool value) = 0;
  virtual void AddParam(const Variant& value) = 0;
  virtual void ClearParams() = 0;
  virtual void Assign(IConditionItem* source) = 0;
  virtual bool ConditionHasValue() = 0;
  virtual bool ConditionNeedsValue() = 0;
  virtual bool VisibleConditionNeedsValue() = 0;
  virtual bool MustConditionNeedsValue() = 0;
  virtual bool HasVisible() = 0;
  virtual bool IsItemList() = 0;
  virtual int32_t Level() = 0;
  virtual std::string UID() = 0;
  virtual Variant Value() = 0;
};

class TConditionItem : public TInterfacedObject,
                       public TListItem<TCondition>,
                       public virtual IConditionItem,
                       public virtual IPublished {
public:
  TConditionItem();
  ~TConditionItem() override;

  std::string GetBind() override { return fBind; }
  bool GetCaseIns() override { return fCaseIns; }
  std::string GetClassName() override { return fClassName; }
  std::string GetFieldName() override { return fFieldName; }
  std::string GetLabel() override { return fLabel; }
  bool GetMust() override { return fMust; }
  TConditionOperator GetOperator() override { return fOperator; }
  bool GetReadOnly() override { return fReadOnly; }
  bool GetReference() override { return fReference; }
  bool GetVisible() override { return fVisible; }
  RefPtr<IParameters> GetParams() override;
  void SetParams(IParameters* source) override;
  RefPtr<ICondition> GetSubCondition() override;
  void SetBind(const std::string& value) override;
  void SetClassName(const std::string& value) override;
  // Regenerates the bound parameters of a relative-date operator; see condition.cpp.
  void SetOperator(TConditionOperator value) override;
  // Renames the bound parameters of a relative-date operator along with the field.
  void SetFieldName(const std::string& value) override;
  void SetLabel(const std::string& value) override;
  std::string GetInternalUID() override;
  bool IsOperatorStored() override;
  void SetReference(bool value) override { fReference = value; }
  void SetCaseIns(bool value) override;
  void SetMust(bool value) override;
  void SetReadOnly(bool value) override;
  void SetVisible(bool value) override;
  void AddParam(const Variant& value) override;
  void ClearParams() override { fParams.reset(); }
  void Assign(IConditionItem* source) override;
  bool ConditionHasValue() override;
  bool ConditionNeedsValue() override;
  bool VisibleConditionNeedsValue() override;
  bool MustConditionNeedsValue() override;
  bool HasVisible() override;
  bool IsItemList() override;
  int32_t Level() override;
  std::string UID() override { return fUID; }
  Variant Value() override;

  // The sub-condition object, without creating it.
  TCondition* SubConditionObject() const noexcept { return fSubCondition.get(); }
  TParameters* ParamsObject() const noexcept { return fParams.get(); }

  VELMORAN_PUBLISHED_PROPERTIES

private:
  friend class TCondition;
  bool AnyParamWithoutValue();
  TCondition* SubCondition();
  TParameters* Params();
  void AddValueParam(const Variant& value);
  void SetParamsRef(RefPtr<IParameters> source);

  std::string fBind;
  std::string fClassName;
  TConditionOperator fOperator = TConditionOperator::coEqual;
  std::string fFieldName;
  RefPtr<TCondition> fSubCondition;
  std::string fLabel;
  RefPtr<TParameters> fParams;
  bool fReadOnly = false;
  bool fReference = false;
  std::string fUID;
  bool fVisible = true;
  bool fMust = false;
  bool fCaseIns = false;
};

class TCondition : public TInterfacedObject,
                   public TItemList<TCondition, TConditionItem>,
                   public virtual ICondition,
                   public virtual IListSerialization {
public:
  TCondition() = default;
  // `clock` dates the relative-date operators of every level (empty: the system clock).
  explicit TCondition(TConditionClock clock) : fClock(std::move(clock)) {}

  // The clock of the top level this level belongs to.
  const TConditionClock& Clock() const noexcept;
  // The bracket item that holds this level; null for the top level.
  TConditionItem* Parent() const noexcept { return fParent; }
  int32_t GetLevel() const noexcept { return fLevel; }
  const std::string& NextBind() const noexcept { return fNextBind; }
  TConditionItem* Item(int32_t index) const { return fItems.Get(index); }

  // ICondition
  RefPtr<IConditionItem> GetFieldByDisplayName(const std::string& name, int32_t start = 0) override;
  RefPtr<IConditionItem> GetFieldByID(const std::string& id) override;
  RefPtr<IConditionItem> GetFieldByName(const std::string& name, int32_t start = 0) override;
  RefPtr<IConditionItem> Get(int32_t index) override;
  void Assign(ICondition* source) override;
  bool IsModified() override { return Modified(); }
  void IsModified(bool flag) override;
  void ToParams(IParameters* params) override;
  void FromString(const std::string& text) override;
  std::string ToString() override;
  RefPtr<ICondition> Where(const std::string& field, TConditionOperator op, IParameters* values,
                           bool caseInsensitive = false) override;
  RefPtr<ICondition> Where(const std::string& field, TConditionOperator op, const Variant& value,
                           bool caseInsensitive = false) override;
  RefPtr<ICondition> Where(const std::string& field, TConditionOperator op, TStream* value,
                           bool caseInsensitive = false) override;
  RefPtr<IConditionItem> Add() override;
  void Clear() override;
  void ClearUpEmptyFields() override;
  RefPtr<ICondition> OpenBracket() override;
  RefPtr<ICondition> CloseBracket() override;
  RefPtr<ICondition> And() override;
  RefPtr<ICondition> AndNot() override;
  RefPtr<ICondition> Or() override;
  RefPtr<ICondition> OrNot() override;
  bool MustConditionNeedsValue() override;
  bool ConditionHasValue() override;
  bool ConditionNeedsValue() override;
  bool VisibleConditionNeedsValue() override;
  int32_t VisibleCount() override;
  int32_t Count() override { return fItems.Count(); }
  RefPtr<IConditionItem> FindField(const std::string& name, int32_t start, bool recursive) override;

  // IListSerialization: a simple list of items.
  TObject* _Add() override;
  TObject* _Items(int32_t index) override;
  bool _IsSimpleList() override { return true; }

private:
  friend class TConditionItem;
  TConditionItem* NewWhereItem(const std::string& field, TConditionOperator op, bool caseInsensitive);

  TConditionItem* fParent = nullptr;  // not counted
  int32_t fLevel = 0;
  TConditionClock fClock;  // read at the top level only
  std::string fNextBind;
};

// The earliest and latest dates the open-ended operators use (not converted).
inline constexpr TDateTime ConditionMinDate = -328351.0;                      // 1001-01-01
inline constexpr TDateTime ConditionMaxDay = 2958465.0;                        // 9999-12-31
inline constexpr TDateTime ConditionMaxDateTime = 2958465.0 + 86399999.0 / 86400000.0;  // 23:59:59.999

// The low and high bound of a relative-date operator (in UTC; n counts days for the
// N-days operators) by that clock. Other operators raise "GetDateTimeLo failed on where
// condition", respectively "GetDateTimeHi failed on where condition".
TDateTime GetDateTimeLow(TConditionOperator op, int32_t n = 0, const TConditionClock& clock = {});
TDateTime GetDateTimeHi(TConditionOperator op, int32_t n = 0, const TConditionClock& clock = {});

}  // namespace velmoran
