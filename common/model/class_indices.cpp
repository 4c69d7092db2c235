/*
 * Keeps the index definitions of a data class and turns their field lists into one line of text
 * and back. Serialization reaches an index through its property table, which passes the field list
 * through the two comma text functions. The collection gives its table name to an index as it is
 * added and again when that name changes, and finds indices by name for deletion. Setters check
 * nothing, so Verify has to be called to learn that a definition lacks a name or fields; it throws
 * at the first failing index.
 */
#include "common/model/class_indices.h"

#include "common/base/base_error.h"
#include "platform/ascii_text.h"

namespace velmoran {

namespace {

// Bytes from 0x80 up are not blank whether char is signed or unsigned, so UTF-8 names need no
// quotes for them.
bool IsBlank(char c) noexcept { return c > '\0' && c <= ' '; }

}  // namespace

// The names a, "b c" and d"e give a,"b c","d""e" as text.
std::string NamesToCommaText(const TStrings& names) {
  std::string text;
  for (int32_t i = 0; i < names.Count(); ++i) {
    const std::string& name = names.Get(i);
    if (i > 0) text += ',';
    bool quote = false;
    for (char c : name) quote = quote || IsBlank(c) || c == ',' || c == '"';
    if (!quote) {
      text += name;
      continue;
    }
    text += '"';
    for (char c : name) {
      if (c == '"') text += '"';
      text += c;
    }
    text += '"';
  }
  return text;
}

void CommaTextToNames(const std::string& text, TStrings& names) {
  names.Clear();
  size_t i = 0;
  const size_t n = text.size();
  auto skipBlanks = [&] {
    while (i < n && IsBlank(text[i])) ++i;
  };
  skipBlanks();
  while (i < n) {
    std::string name;
    if (text[i] == '"') {
      ++i;
      while (i < n) {
        if (text[i] == '"') {
          if (i + 1 < n && text[i + 1] == '"') {
            name += '"';
            i += 2;
            continue;
          }
          // Steps over the closing quote; without one, the name runs to the end of the text.
          ++i;
          break;
        }
        name += text[i++];
      }
    } else {
      while (i < n && text[i] != ',' && !IsBlank(text[i])) name += text[i++];
    }
    names.Add(std::move(name));
    skipBlanks();
    // The comma is optional because blanks alone also separate names: "a b" gives two names,
    // "a,,b" three with an empty one in the middle. A comma at the very end adds no name.
    if (i < n && text[i] == ',') {
      ++i;
      skipBlanks();
    }
  }
}

// ---- TClassIndex ------------------------------------------------------------------------------

TClassIndex::TClassIndex(TCollection* collection)
    : TOrvCollectionItem(collection), fFields(std::make_unique<TStringList>()) {}
TClassIndex::TClassIndex(TObject* parent) : TOrvCollectionItem(parent), fFields(std::make_unique<TStringList>()) {}
TClassIndex::~TClassIndex() = default;

const TPropertyTable& TClassIndex::PropertyTable() {
  static const TPropertyTable table(nullptr, {
      Property<&TClassIndex::fName, &TClassIndex::SetName>("name"),
      Property<&TClassIndex::GetFieldsText, &TClassIndex::SetFieldsText>("fieldsText"),
      Property<&TClassIndex::fUnique, &TClassIndex::SetUnique>("unique"),
  });
  return table;
}

void TClassIndex::Assign(TPersistent* source) {
  auto* src = dynamic_cast<TClassIndex*>(source);
  if (!src || src == this) return;
  fName = src->fName;
  fUnique = src->fUnique;
  fFields->Assign(src->fFields.get());
}

void TClassIndex::SetFields(const TStrings& fields) {
  // Clearing the list would empty the source too if both were the same object.
  if (&fields == fFields.get()) return;
  fFields->Clear();
  for (const std::string& name : fields.Lines()) fFields->Add(name);
}

void TClassIndex::Verify() {
  if (fName.empty()) throw EClientError("Index must have name!");
  if (fFields->Count() == 0) throw EClientError("Index must be created on at least one field!");
}

// ---- TClassIndices ----------------------------------------------------------------------------

TClassIndex* TClassIndices::Add() {
  // The base class is named because an unqualified Add would call this method again without end.
  TClassIndex* index = TOrvCollection<TClassIndex>::Add();
  index->SetTableName(fTableName);
  return index;
}

void TClassIndices::Delete(const std::string& name) {
  if (TClassIndex* index = GetByName(name)) TCollection::Delete(index->Index());
}

TClassIndex* TClassIndices::GetByName(const std::string& name) const {
  for (TClassIndex* index : *this)
    if (AsciiSameText(index->GetName(), name)) return index;
  return nullptr;
}

void TClassIndices::SetTableName(const std::string& value) {
  fTableName = value;
  for (TClassIndex* index : *this) index->SetTableName(value);
}

void TClassIndices::Assign(TPersistent* source) {
  auto* src = dynamic_cast<TClassIndices*>(source);
  // A null or foreign source makes src null, passes this test and goes to the base class; only
  // copying from itself ends here.
  if (src == this) return;
  if (!src) {
    TOrvCollection<TClassIndex>::Assign(source);
    return;
  }
  Clear();
  for (TClassIndex* index : *src) Add()->Assign(index);
  fTableName = src->fTableName;
}

void TClassIndices::Verify() {
  for (TClassIndex* index : *this) index->Verify();
}

}  // namespace velmoran
