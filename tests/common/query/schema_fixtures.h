// Fixtures of the schema tests: a user extension class with every kind of field a table
// is made of, and a compact text of a table to compare whole tables in one line each.
#pragma once

#include <string>

#include "common/model/class_indices.h"
#include "common/model/lookup_definition.h"
#include "common/query/schema.h"
#include "support/class_model_helpers.h"
#include "support/fake_data_class.h"

namespace velmoran::test {

using Kind = TDataClassField::Kind;

inline TClassField* AddField(IDataClass* c, const std::string& name, TFieldDataType type, int32_t size,
                             bool must = false, bool unique = false, Kind kind = Kind::Data, int32_t scale = 0) {
  return c->GetDefinition()->Fields()->Add(name, "", name, kind, type, Variant(), size, scale, must, unique, -1, {}, "",
                                           false, c->GetName(), false);
}

inline TClassField* AddLookup(IDataClass* c, const std::string& name, IDataClass* target, const std::string& key,
                              bool byReference = true) {
  TClassField* f = AddField(c, name, dtFixString, 32, false, false, Kind::LookUp);
  TClassFieldLookupDefinition* lookup = f->GetLookUp();
  lookup->SetDataClass(target->GetName());
  lookup->SetKeyField(key);
  lookup->SetByReference(byReference);
  lookup->SetDataClassObject(target);
  return f;
}

inline void AddIndex(IDataClass* c, const std::string& name, const std::string& fields, bool unique) {
  TClassIndex* index = c->GetDefinition()->Indices()->Add();
  index->SetName(name);
  index->SetFieldsText(fields);
  index->SetUnique(unique);
}

// SYS$USER (ID, NAME) and SYS$USER$EXT based on it, with a unique EMAIL, a calculated
// TOTAL, a lookup OWNER by ID into SYS$USER, a lookup BYNAME by NAME into SYS$USER, a lookup
// NOREF that is not by reference, a unique ID and the indices IX_EMAIL (unique) and
// IX_PAIR.
struct TUserClasses {
  RefPtr<TFakeDataClass> user{New<TFakeDataClass>("SYS$USER")};
  RefPtr<TFakeDataClass> ext{New<TFakeDataClass>("SYS$USER$EXT", "", user.get())};

  TUserClasses() {
    AddField(user.get(), "ID", dtFixString, 32, true, true);
    AddField(user.get(), "NAME", dtVarString, 40);
    AddField(ext.get(), "ID", dtFixString, 32, true, true);
    AddField(ext.get(), "EMAIL", dtVarString, 60, true, true);
    AddField(ext.get(), "TOTAL", dtInteger, 0, false, false, Kind::Calculated);
    AddLookup(ext.get(), "OWNER", user.get(), "ID");
    AddLookup(ext.get(), "BYNAME", user.get(), "NAME");
    AddLookup(ext.get(), "NOREF", user.get(), "ID", false);
    AddField(ext.get(), "AGE", dtInteger, 0);
    AddIndex(ext.get(), "IX_EMAIL", "EMAIL", true);
    AddIndex(ext.get(), "IX_PAIR", "EMAIL,AGE", false);
  }
};

template <class E>
std::string EnumName(E value) {
  return std::string(GetEnumTypeInfo(static_cast<E*>(nullptr)).NameOf(value));
}

inline std::string DumpTable(TSchemaTable* t) {
  std::string out = "T " + t->TableName();
  for (int32_t i = 0; i < t->FieldList()->Count(); ++i) {
    TSchemaField* f = t->FieldList()->Get(i);
    out += "|F " + f->Name() + " " + EnumName(f->DataType()) + " " + std::to_string(f->Size()) + "." +
           std::to_string(f->Scale()) + (f->IsMust() ? " must" : "");
  }
  for (int32_t i = 0; i < t->ConstraintList()->Count(); ++i) {
    TSchemaConstraint* c = t->ConstraintList()->Get(i);
    out += "|C " + c->Name() + " " + c->TableName() + "." + c->FieldName() +
           (c->IsPrimaryKey() ? " PK" : "") + (c->IsForeignKey() ? " FK" : "") + (c->IsUniqueKey() ? " UK" : "");
    if (c->IsForeignKey()) out += " " + c->RefTableName() + "." + c->RefFieldName();
    if (c->DeleteRule() != scrDeleteNoAction) out += " " + EnumName(c->DeleteRule());
  }
  for (int32_t i = 0; i < t->IndexList()->Count(); ++i) {
    TSchemaIndex* x = t->IndexList()->Get(i);
    out += "|I " + x->Name() + " (" + x->Key() + ")" + (x->IsUnique() ? " unique" : "");
  }
  return out;
}

}  // namespace velmoran::test
