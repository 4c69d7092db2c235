// TClassIndex / TClassIndices: the indices that the server keeps on a data class's table,
// part of the class definition (key "indices"). Each index has a name, its field names
// and a unique flag; the table name is run-time only.
//
// Persistent keys of an index, in order: name, fieldsText (the field names as comma text:
// a name holding a blank, a comma or a double quote is enclosed in double quotes with
// inner quotes doubled; unquoted blanks separate names when read) and unique.
//
// Threads: one thread at a time.
#pragma once

#include <memory>
#include <string>

#include "common/containers/string_list.h"
#include "common/serialization/orv_collection.h"
#include "common/serialization/published_properties.h"

namespace velmoran {

// The comma text of a list of names, and back.
std::string NamesToCommaText(const TStrings& names);
void CommaTextToNames(const std::string& text, TStrings& names);

class TClassIndex : public TOrvCollectionItem, public virtual IPublished {
public:
  VELMORAN_PUBLISHED_PROPERTIES

  explicit TClassIndex(TCollection* collection);
  explicit TClassIndex(TObject* parent);
  ~TClassIndex() override;

  // Copies name, unique flag and field names; the table name stays. Other sources are
  // ignored.
  void Assign(TPersistent* source) override;
  // Raises EClientError "Index must have name!" or "Index must be created on at least one
  // field!".
  virtual void Verify();

  TStrings* GetFields() const { return fFields.get(); }
  void SetFields(const TStrings& fields);
  std::string GetFieldsText() const { return NamesToCommaText(*fFields); }
  void SetFieldsText(const std::string& text) { CommaTextToNames(text, *fFields); }
  const std::string& GetName() const { return fName; }
  void SetName(const std::string& value) { fName = value; }
  const std::string& GetTableName() const { return fTableName; }
  void SetTableName(const std::string& value) { fTableName = value; }
  bool GetUnique() const { return fUnique; }
  void SetUnique(bool value) { fUnique = value; }

private:
  std::unique_ptr<TStringList> fFields;
  std::string fName;
  std::string fTableName;
  bool fUnique = false;
};

class TClassIndices : public TOrvCollection<TClassIndex> {
public:
  explicit TClassIndices(TObject* owner = nullptr) : TOrvCollection<TClassIndex>(owner) {}

  // Appends an index carrying the list's table name.
  TClassIndex* Add();
  // Deletes the index GetByName finds; nothing when there is none.
  void Delete(const std::string& name);
  using TCollection::Delete;
  // The first index of that name, ASCII case ignored; null when none.
  TClassIndex* GetByName(const std::string& name) const;
  const std::string& GetTableName() const { return fTableName; }
  // Stores the name and gives it to every index.
  void SetTableName(const std::string& value);
  // The collection copy, then the table name of a TClassIndices source.
  void Assign(TPersistent* source) override;
  void Verify();

private:
  std::string fTableName;
};

}  // namespace velmoran
