/*
 * Keeps named values in ordered lists, tells registered handlers about changes, and turns the
 * lists into text and back. A new value goes through TAttribute::SetValue, which stores it, marks
 * the owning list as modified, which calls the list's handlers, and then calls the attribute's
 * own. Additions meet in Add(IAttribute*) and single removals in Remove; these two keep the list
 * and the attributes' parent links in step. Lookups by name ignore ASCII letter case and take the
 * first match.
 */
#include "common/model/attributes.h"

#include <vector>

#include "common/base/base_error.h"
#include "common/base/var_utils.h"
#include "common/serialization/serialization_helpers.h"
#include "platform/ascii_text.h"

namespace velmoran {

TFieldDataType TypeFromVariant(const Variant& value) {
  const uint16_t type = value.VarType();
  // The array flag is combined with the element type, so it is tested first: an array of
  // varInteger gives dtSpec, not dtInteger.
  if (type & varArray) return dtSpec;
  switch (type) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
      return dtInteger;
    case varLongWord: case varInt64: case varUInt64:
      // An unsigned 32-bit value can reach 4294967295, beyond a signed 32-bit integer, so
      // varLongWord belongs with the 64-bit types.
      return dtLargeint;
    case varSingle:
      return dtFloat;
    case varDouble:
      return dtDouble;
    case varCurrency:
      return dtCurrency;
    case varDate:
      return dtDateTime;
    case varOleStr: case varString: case varUString:
      return dtVarString;
    case varBoolean:
      return dtBoolean;
    case varDispatch: case varUnknown: case varObject:
      return dtObject;
    default:
      return type >= varJsObject && type <= varJsArray ? dtObject : dtSpec;
  }
}

namespace {

// Calls every handler of a copy of the table, so that a handler may change the table.
template <class Map, class... Args>
void CallHandlers(const std::unique_ptr<Map>& handlers, Args&&... args) {
  if (!handlers || handlers->empty()) return;
  std::vector<typename Map::mapped_type> copy;
  for (const auto& [target, handler] : *handlers) copy.push_back(handler);
  // A handler removed by an earlier one in this round is still called, because the copy holds it.
  // The arguments are passed on without forwarding, so no handler can move them away from the
  // next.
  for (const auto& handler : copy) handler(args...);
}

template <class Map, class Handler>
void Register(std::unique_ptr<Map>& handlers, const void* target, Handler handler) {
  if (!handler) {
    if (handlers) handlers->erase(target);
    return;
  }
  if (!handlers) handlers = std::make_unique<Map>();
  // emplace leaves an existing entry untouched, so the first handler stays registered when this
  // throws. To replace a handler, register an empty one for the target first.
  if (!handlers->emplace(target, std::move(handler)).second) throw EClientError(AttributeHandlerRegisteredText);
}

}  // namespace

// ---- TAttribute -------------------------------------------------------------------------------

TAttribute::TAttribute(const std::string& name, const Variant& value, TFieldDataType type)
    : fType(type == dtSpec ? TypeFromVariant(value) : type), fName(name), fValue(value) {}

TAttribute::~TAttribute() = default;

const TPropertyTable& TAttribute::PropertyTable() {
  static const TPropertyTable table(nullptr, {
      Property<&TAttribute::NameRef, &TAttribute::SetNameProp>("name"),
      Property<&TAttribute::ValueRef, &TAttribute::SetValueProp>("value"),
      Property<&TAttribute::OldValueRef, &TAttribute::SetOldValueProp>("oldValue"),
  });
  return table;
}

TAttribute* TAttribute::NewEmpty() const { return New<TAttribute>(); }

void TAttribute::SetType(TFieldDataType type) {
  if (type == fType) return;
  fType = type;
  // A change of type, name or label reaches only the attribute's own handlers; unlike SetValue it
  // does not mark the list as modified.
  DoChange(acType, nullptr);
}

void TAttribute::SetName(const std::string& name) {
  if (AsciiSameText(name, fName)) return;
  fName = name;
  DoChange(acName, nullptr);
}

void TAttribute::SetLabel(const std::string& label) {
  if (label == fLabel) return;
  fLabel = label;
  DoChange(acLabel, nullptr);
}

void TAttribute::SetValue(const Variant& value) {
  if (TVarUtils::IsSame(fValue, value)) return;
  fValue = value;
  // The type is derived only while it is still dtSpec. An attribute that first receives an integer
  // becomes dtInteger and keeps that type when a string is stored later.
  if (fType == dtSpec) fType = TypeFromVariant(value);
  if (fParent) fParent->IsModified(true);
  DoChange(acValue, nullptr);
}

RefPtr<IAttributes> TAttribute::GetParent() { return RefPtr<IAttributes>(fParent); }

void TAttribute::Assign(IAttribute* source) {
  // A null source clears the data only: the parent link and the registered handlers stay.
  if (!source) {
    fType = dtSpec;
    fName.clear();
    fLabel.clear();
    fValue = Variant();
    fOldValue = Variant();
    return;
  }
  fType = source->GetType();
  fName = source->GetName();
  fLabel = source->GetLabel();
  fValue = source->GetValue();
  fOldValue = source->GetOldValue();
}

void TAttribute::OnChange(const void* target, TAttributeChange handler) {
  Register(fOnChange, target, std::move(handler));
}

void TAttribute::DoChange(int32_t code, IAttribute* related) {
  RefPtr<IAttribute> self(this);  // handlers may drop the last other reference
  CallHandlers(fOnChange, static_cast<IAttribute*>(this), code, related);
}

// ---- TAttributes ------------------------------------------------------------------------------

TAttributes::~TAttributes() {
  // Attributes referenced from elsewhere outlive the list, and their uncounted parent link would
  // dangle.
  for (int32_t i = 0; i < fList.Count(); ++i) fList.Get(i)->fParent = nullptr;
}

RefPtr<IAttribute> TAttributes::GetParent() { return RefPtr<IAttribute>(fParent); }

// Guards additions, reading and copying from a non-empty list. Deleting, clearing, swapping and
// changing the value of an existing attribute do not pass through here.
void TAttributes::CheckWritable() const {
  if (fReadOnly) throw EClientError(AttributesReadOnlyText);
}

RefPtr<IAttribute> TAttributes::Add(IAttribute* attribute) {
  CheckWritable();
  // The list stores TAttribute objects, so any other implementation of IAttribute is refused with
  // the same error as null.
  auto* item = attribute ? dynamic_cast<TAttribute*>(attribute->_obj()) : nullptr;
  if (!item) throw EClientError("Cannot add attribute: no attribute given");
  // Holds the item through the notices below, in which a handler may delete it from the list
  // again.
  RefPtr<IAttribute> result(item);
  fList.Add(item);
  item->fParent = this;
  DoChange();
  item->DoChange(acAdded, nullptr);
  if (fParent) fParent->DoChange(acChildAdded, item);
  return result;
}

RefPtr<IAttribute> TAttributes::Add(const std::string& name, const Variant& value) {
  CheckWritable();
  return Add(static_cast<IAttribute*>(New<TAttribute>(name, value)));
}

RefPtr<IAttribute> TAttributes::AddOrUpdate(const std::string& name, const Variant& value, const Variant& oldValue) {
  if (TAttribute* item = Find(name)) {
    RefPtr<IAttribute> result(item);
    item->SetValue(value);
    // Stored after SetValue has sent its notices, so handlers called for the new value still read
    // the previous old value. An update also works on a read-only list; only a missing name leads
    // to Add and its check.
    item->SetOldValue(oldValue);
    return result;
  }
  RefPtr<IAttribute> result = Add(name, value);
  result->SetOldValue(oldValue);
  return result;
}

void TAttributes::Remove(int32_t index, bool notify) {
  // The extracted reference keeps the item alive until the last notice, even when the list held
  // the only one.
  RefPtr<TAttribute> item = fList.ExtractAt(index);
  item->fParent = nullptr;
  DoChange();
  // A silent removal skips only the two delete codes; the list's own handlers have already been
  // called.
  if (!notify) return;
  item->DoChange(acDeleted, nullptr);
  if (fParent) fParent->DoChange(acChildDeleted, item.get());
}

void TAttributes::Delete(const std::string& name) {
  const int32_t index = IndexOf(name);
  if (index >= 0) Remove(index, true);
}

void TAttributes::Delete(IAttribute* attribute) {
  if (!attribute) return;
  TObject* target = attribute->_obj();
  // Removes every occurrence. Handlers run inside Remove and may shorten the list, so the index is
  // checked against the count again before each access.
  for (int32_t i = fList.Count() - 1; i >= 0; --i)
    if (i < fList.Count() && fList.Get(i) == target) Remove(i, true);
}

void TAttributes::Delete(int32_t index) {
  fList.Get(index);  // EListError outside
  Remove(index, true);
}

RefPtr<IAttribute> TAttributes::Detach(IAttribute* attribute) {
  const int32_t index = IndexOf(attribute);
  if (index < 0) return RefPtr<IAttribute>();
  RefPtr<IAttribute> result(fList.Get(index));
  Remove(index, false);
  return result;
}

void TAttributes::Swap(int32_t index1, int32_t index2) {
  // Both reads serve as range checks, so a bad index raises the list's error before anything
  // moves. Swapping sends no notices.
  fList.Get(index1);
  fList.Get(index2);
  fList.Exchange(index1, index2);
}

void TAttributes::Swap(IAttribute* attribute1, IAttribute* attribute2) {
  const int32_t index1 = IndexOf(attribute1);
  const int32_t index2 = IndexOf(attribute2);
  if (index1 < 0 || index2 < 0) throw EListError("Both attributes must be in the list to swap them");
  fList.Exchange(index1, index2);
}

void TAttributes::Clear() {
  if (fList.Count() == 0) return;
  // Links are cut before the references are dropped, because attributes held elsewhere live on.
  // The list's handlers are called once for the whole clearing, and no attribute receives
  // acDeleted.
  for (int32_t i = 0; i < fList.Count(); ++i) fList.Get(i)->fParent = nullptr;
  fList.Clear();
  DoChange();
}

void TAttributes::Empty() {
  // The attributes stay, with their types and old values. Each changed value goes through
  // SetValue, so clearing three filled attributes calls the list's handlers three times.
  for (int32_t i = 0; i < fList.Count(); ++i) fList.Get(i)->SetValue(Variant());
}

void TAttributes::IsModified(bool flag) {
  fIsModified = flag;
  // Setting the flag notifies even when it was already set; resetting it is silent.
  if (flag) DoChange();
}

void TAttributes::FromString(std::string_view text) {
  // A read-only list refuses the read before it is emptied, so a failed read loses nothing.
  CheckWritable();
  Clear();
  StringToObject(text, this, soPreferText | soJSON);
}

std::string TAttributes::ToString() {
  return ObjectToString(this, soPreferText | soIgnoreDefaults | soIgnoreEmptyValues | soJSON);
}

void TAttributes::Set(int32_t index, const Variant& value) { fList.Get(index)->SetValue(value); }

void TAttributes::Set(const std::string& name, const Variant& value) {
  if (TAttribute* item = Find(name))
    item->SetValue(value);
  else
    Add(name, value);
}

TAttribute* TAttributes::Find(const std::string& name) const {
  // Add does not check for duplicate names, so of two attributes called "ID" and "id" only the
  // first can be reached by name.
  for (int32_t i = 0; i < fList.Count(); ++i)
    if (AsciiSameText(fList.Get(i)->fName, name)) return fList.Get(i);
  return nullptr;
}

RefPtr<IAttribute> TAttributes::Get(const std::string& name) { return RefPtr<IAttribute>(Find(name)); }

Variant TAttributes::Value(const std::string& name) {
  TAttribute* item = Find(name);
  // A missing attribute and one with an empty value give the same result; IndexOf tells them
  // apart.
  return item ? item->fValue : Variant();
}

int32_t TAttributes::IndexOf(IAttribute* attribute) {
  if (!attribute) return -1;
  // Compared by object, since an interface pointer need not have the same address as the object
  // that implements it.
  TObject* target = attribute->_obj();
  for (int32_t i = 0; i < fList.Count(); ++i)
    if (fList.Get(i) == target) return i;
  return -1;
}

int32_t TAttributes::IndexOf(const std::string& name) {
  for (int32_t i = 0; i < fList.Count(); ++i)
    if (AsciiSameText(fList.Get(i)->fName, name)) return i;
  return -1;
}

void TAttributes::Assign(IAttributes* source) {
  // Without this test the Clear below would empty the source before it is copied.
  if (source == static_cast<IAttributes*>(this)) return;
  // Refused before the list is emptied, as a read is.
  if (source && source->Count() > 0) CheckWritable();
  Clear();
  if (!source) return;
  for (int32_t i = 0; i < source->Count(); ++i) {
    RefPtr<IAttribute> from = source->Get(i);
    auto* model = dynamic_cast<TAttribute*>(from->_obj());
    // NewEmpty is virtual, so a derived attribute is copied into one of its own class; other
    // implementations become a plain TAttribute.
    TAttribute* item = model ? model->NewEmpty() : New<TAttribute>();
    RefPtr<IAttribute> added = Add(static_cast<IAttribute*>(item));
    // Copies without notices, so handlers called by the Add above see the attribute while it is
    // still empty.
    item->Assign(from.get());
  }
  // Both flags are taken over last: with fReadOnly set before the loop, the first Add would throw.
  // Writing fIsModified directly avoids another notice.
  fIsModified = source->IsModified();
  fReadOnly = source->GetReadOnly();
}

void TAttributes::OnChange(const void* target, TAttributesChange handler) {
  Register(fOnChange, target, std::move(handler));
}

void TAttributes::DoChange() {
  RefPtr<IAttributes> self(this);
  CallHandlers(fOnChange, static_cast<IAttributes*>(this));
}

void TAttributes::Set(int32_t index, TAttribute* attribute) {
  if (index < 0 || index >= fList.Count() || !attribute) return;
  fList.SetObject(index, attribute);
}

TObject* TAttributes::_Add() {
  CheckWritable();
  // NewItem lets a derived list choose the class of its items. The plain pointer returned below
  // relies on the reference that the list takes in Add.
  TAttribute* item = NewItem();
  Add(static_cast<IAttribute*>(item));
  return item;
}

// ---- TLogAttributes ---------------------------------------------------------------------------

const TPropertyTable& TLogAttributes::PropertyTable() {
  static const TPropertyTable table(nullptr, {
      Property<&TLogAttributes::fMasterLogID>("masterLogID"),
      Property<&TLogAttributes::fLogID>("logID"),
      Property<&TLogAttributes::fLogLabel>("logLabel"),
  });
  return table;
}

namespace {

// Sets the flag for the duration of a call, and back to false after it.
struct TSimpleListScope {
  bool& flag;
  TSimpleListScope(bool& f, bool value) : flag(f) { flag = value; }
  // Also runs when the call throws, so _IsSimpleList answers false again afterwards. Scopes on one
  // flag must not nest, since the inner one would end the outer one's setting.
  ~TSimpleListScope() { flag = false; }
};

}  // namespace

std::string TLogAttributes::ToString(bool onlyAttributes) {
  TSimpleListScope scope(fIsSimpleList, onlyAttributes);
  // The class name is needed: an unqualified ToString() would pick this class's override, which
  // calls ToString(false) and would recurse without end.
  return TAttributes::ToString();
}

void TLogAttributes::FromString(std::string_view text, bool onlyAttributes) {
  TSimpleListScope scope(fIsSimpleList, onlyAttributes);
  // Qualified for the same reason as in ToString. The read-only check and the clearing in the base
  // method apply here too.
  TAttributes::FromString(text);
}

}  // namespace velmoran
