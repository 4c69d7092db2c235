// TSystemGeneratorInfos: the generator infos of one data record, one per auto-generated
// top-level field whose generator the session knows. An info draws the field's value from
// its generator once per record and keeps it, so a repeated save (also of a copy made by
// Assign) sends the same value again.
//
// A draw: the generator's script object is made on first use by evaluating
// "new generators.<name>()" in the session's script context (script name
// "<apps root>__newGenerator.<name>.js"), then its method "nextValue" is called without
// arguments. The name is put into script code, so it must be a script identifier
// (letters, digits, "_" and "$", not starting with a digit); any other name is refused
// before anything runs. Script code runs on the thread of the script context: a draw made
// on another thread (an asynchronous script member on the task pool) is handed to the main
// thread and waits there. A script error leaves the info without a value, so the next save
// tries again.
//
// Ownership: the record owns its infos; an info holds its generator (counted) and knows its
// record (not counted).
//
// Threads: one thread at a time, as the record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/base/variant.h"
#include "common/model/generator_interface.h"

namespace velmoran {

class TDataRecord;

// True for a name that may stand in script code as an identifier.
bool IsGeneratorName(const std::string& name);

class TSystemGeneratorInfo {
public:
  // Value Null, not accepted.
  TSystemGeneratorInfo(TDataRecord* record, std::string fieldName, IGenerator* generator);

  TDataRecord* Record() const noexcept { return fRecord; }
  const std::string& FieldName() const noexcept { return fFieldName; }
  void SetFieldName(const std::string& value) { fFieldName = value; }
  IGenerator* Generator() const noexcept { return fGenerator.get(); }
  void SetGenerator(IGenerator* value) { fGenerator = value; }
  const Variant& GeneratorValue() const noexcept { return fGeneratorValue; }
  void SetGeneratorValue(const Variant& value) { fGeneratorValue = value; }
  bool ValueAccepted() const noexcept { return fValueAccepted; }
  void SetValueAccepted(bool value) noexcept { fValueAccepted = value; }

  // Copies the field name, the generator, the accepted mark and the value; the record
  // stays.
  void Assign(const TSystemGeneratorInfo& source);
  // The value held, else (with a generator) the next value drawn through the script
  // context of the info's own record's session. Raises EClientError for a generator whose
  // name is no script identifier, and when the generator's script object must be made in
  // a session without a script context.
  Variant GetValue();
  // The same value: the record changes nothing, the value is the info's own, drawn once
  // through its own record's session.
  Variant GetValue(TDataRecord* record);

private:
  Variant Draw();

  TDataRecord* fRecord;  // not counted: the record owns the info
  std::string fFieldName;
  RefPtr<IGenerator> fGenerator;
  bool fValueAccepted = false;
  Variant fGeneratorValue;
};

class TSystemGeneratorInfos {
public:
  // One info per auto-generated field of level 0 of the record's field list, in field
  // order, whose generator the record's session knows.
  explicit TSystemGeneratorInfos(TDataRecord* record);

  TDataRecord* Record() const noexcept { return fRecord; }
  int32_t Count() const noexcept { return static_cast<int32_t>(fList.size()); }
  // An index outside the list raises EListError.
  TSystemGeneratorInfo* Get(int32_t index) const;
  // The first info of exactly that field name; null when none.
  TSystemGeneratorInfo* GetByFieldName(const std::string& name) const;
  TSystemGeneratorInfo* Add(const std::string& fieldName, IGenerator* generator);
  // The source's infos copied into infos of this list's record.
  void Assign(const TSystemGeneratorInfos& source);
  void Clear() { fList.clear(); }

private:
  TDataRecord* fRecord;  // not counted: the record owns its infos
  std::vector<std::unique_ptr<TSystemGeneratorInfo>> fList;
};

}  // namespace velmoran
