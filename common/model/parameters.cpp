/*
 * Stores request and response values as an ordered list of named entries, searched linearly with
 * ASCII case ignored. The Add overloads go through Ensure, which finds or appends, so they keep
 * names unique, while the Append overloads for TParameter and TParameters copy entries as they are
 * and can create duplicates. Lookups then see the first match, whereas Delete removes them all.
 * Text conversion works on the same list, through _Add and the property table.
 */
#include "common/model/parameters.h"

namespace velmoran {

namespace {

// Ordinal comparison with the ASCII letters folded to upper case.
int CompareNames(std::string_view a, std::string_view b) noexcept {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Bytes are compared unsigned, so UTF-8 bytes above 127 sort after ASCII. Folding goes to
    // upper case, which puts "_" (95) after the letters (65 to 90).
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return x < y ? -1 : 1;
  }
  // With an equal common part the shorter name comes first: "ab" against "ABC" gives -1, while
  // "ab" against "AB" gives 0.
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

constexpr TSerializationOptions kTextOptions = soPreferText | soJSON;

}  // namespace

// ---- TParameter -------------------------------------------------------------------------

const TPropertyTable& TParameter::PropertyTable() {
  static const TPropertyTable table(nullptr, {
                                                 Property<&TParameter::fName>("name"),
                                                 Property<&TParameter::fValue>("value"),
                                                 Property<&TParameter::fKind>("kind"),
                                             });
  return table;
}

void TParameter::Assign(IParameter* source) {
  if (!source) {
    fName.clear();
    fValue = Variant();
    fKind.clear();
    return;
  }
  fName = source->GetName();
  fValue = source->GetValue();
  fKind = source->GetKind();
}

void TParameter::FromString(std::string_view text) { StringToObject(text, this, kTextOptions); }

std::string TParameter::ToString() { return ObjectToString(this, kTextOptions); }

std::string TParameter::ToString(TSerializationOptions options) { return ObjectToString(this, options); }

// ---- TParameters ------------------------------------------------------------------------

TObject* TParameters::_Add() { return fList.AddReferenced(NewReferenced<TParameter>(this)); }

TParameter* TParameters::Parameter(std::string_view name) const noexcept {
  for (TParameter* p : fList)
    if (AsciiSameText(p->Name(), name)) return p;
  return nullptr;
}

// An existing entry keeps the spelling of its name: Ensure("cls") returns an entry "CLS"
// unchanged. The created flag is optional and tells the caller whether the entry is new.
TParameter* TParameters::Ensure(const std::string& name, bool* created) {
  TParameter* p = Parameter(name);
  if (created) *created = p == nullptr;
  if (p) return p;
  p = fList.AddReferenced(NewReferenced<TParameter>(this));
  p->SetName(name);
  return p;
}

void TParameters::Add(const std::string& name, const Variant& value, bool asBinary) {
  TParameter* p = Ensure(name);
  p->SetValue(asBinary ? TVarUtils::VariantBlobToArray(value) : value);
}

void TParameters::Add(const std::string& name, const Variant& value, const std::string& kind) {
  bool created = false;
  TParameter* p = Ensure(name, &created);
  if (created) p->SetKind(kind);
  p->SetValue(value);
}

void TParameters::Add(const std::string& name, TStream* stream) {
  TParameter* p = Ensure(name);
  p->SetValue(stream ? TVarUtils::StreamToVariant(stream) : Variant());
}

// Because this goes through Add, entries merge by name and kinds are not carried over. Appending
// A=1 and then a=2 to an empty list leaves one entry, "A", with the value 2.
void TParameters::Append(IParameters* source) {
  if (!source || source == static_cast<IParameters*>(this)) return;
  const int32_t count = source->Count();
  for (int32_t i = 0; i < count; ++i) {
    RefPtr<IParameter> p = source->Get(i);
    Add(p->GetName(), p->GetValue(), false);
  }
}

void TParameters::Delete(const std::string& name) {
  // Runs from the end, so that a removal does not shift positions still to be visited.
  for (int32_t i = fList.Count() - 1; i >= 0; --i)
    if (AsciiSameText(fList.Get(i)->Name(), name)) fList.Delete(i);
}

void TParameters::FromString(std::string_view text) {
  Clear();
  StringToObject(text, this, kTextOptions);
}

std::string TParameters::ToString() { return ObjectToString(this, kTextOptions); }

std::string TParameters::ToString(TSerializationOptions options) { return ObjectToString(this, options); }

void TParameters::Assign(IParameters* source) {
  // Clearing first would empty the source when a list is assigned to itself.
  if (source == static_cast<IParameters*>(this)) return;
  RefPtr<IParameters> keep(source);  // the source may be owned by one of our entries
  Clear();
  Append(source);
}

void TParameters::Sort() {
  fList.Sort([](TParameter* a, TParameter* b) { return CompareNames(a->Name(), b->Name()); });
}

Variant* TParameters::PValue(int32_t index) {
  if (index < 0 || index >= fList.Count()) throw Exception("Parameter at position " + std::to_string(index) + " is missing");
  // The pointer leads into the entry itself, so writing through it changes the list, and it must
  // not be used once the entry is deleted or the list cleared.
  return fList.Get(index)->GetPValue();
}

Variant* TParameters::PValue(const std::string& name) {
  TParameter* p = Parameter(name);
  if (!p) throw Exception("Mandatory parameter " + name + " is missing");
  return p->GetPValue();
}

Variant TParameters::Value(const std::string& name, const Variant& defaultValue) {
  TParameter* p = Parameter(name);
  // The default covers only a missing entry; one that exists with a null or unassigned value
  // returns that value.
  return p ? p->GetValue() : defaultValue;
}

void TParameters::Append(TParameter* parameter) {
  if (!parameter) return;
  TParameter* copy = fList.AddReferenced(NewReferenced<TParameter>(this));
  copy->Assign(parameter);
}

// The static type of the argument picks the overload: a TParameters pointer comes here and
// duplicates entries with their kinds, an IParameters pointer merges by name.
void TParameters::Append(TParameters* parameters) {
  if (!parameters) return;
  const int32_t count = parameters->fList.Count();  // a list appended to itself copies once
  for (int32_t i = 0; i < count; ++i) Append(parameters->fList.Get(i));
}

void TParameters::SubParams(int32_t first, int32_t last, IParameters* target) {
  const int32_t count = fList.Count();
  // The range is half open: of 5 entries, first 1 and last 3 copy positions 1 and 2. A first at or
  // beyond last passes this check but copies nothing, as the loop does not run.
  if (last <= 0 || last > count || first < 0 || first > count - 1 || !target) return;
  for (int32_t i = first; i < last; ++i) {
    TParameter* p = fList.Get(i);
    target->Add(p->Name(), p->ValueRef(), false);
  }
}

void ParametersToArray(TParameters* parameters, std::vector<TParameterRec>& array) {
  // Cleared before the null check, so a null list yields an empty array rather than leaving old
  // records in place.
  array.clear();
  if (!parameters) return;
  array.resize(static_cast<size_t>(parameters->Count()));
  for (int32_t i = 0; i < parameters->Count(); ++i) {
    TParameter* p = parameters->Parameter(i);
    array[static_cast<size_t>(i)] = TParameterRec{p->Name(), p->ValueRef()};
  }
}

}  // namespace velmoran
