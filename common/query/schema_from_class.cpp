// The expected table of a data class: the key column, primary key and base-class link,
// one column per stored field with the foreign keys of by-reference lookups and the unique
// keys, and the class's indices.
#include "common/base/format.h"
#include "common/model/class_definition.h"
#include "common/model/class_fields.h"
#include "common/model/class_indices.h"
#include "common/model/lookup_definition.h"
#include "common/query/schema.h"
#include "platform/ascii_text.h"
#include "platform/exception.h"

namespace velmoran {

namespace {

// A definition that cannot give the asked-for columns: the run-time library's general
// exception with the text alone.
[[noreturn]] void Refuse(const std::string& message) { throw Exception(message); }

// Copies the index's column names in their declared order. A null field list gives an empty
// result, since the loop tests the pointer before each step.
std::vector<std::string> IndexFields(const TClassIndex& index) {
  std::vector<std::string> names;
  const TStrings* fields = index.GetFields();
  for (int32_t i = 0; fields && i < fields->Count(); ++i) names.push_back(fields->Get(i));
  return names;
}

// Finds a field by name with ASCII letter case ignored and returns the first match, so "name"
// finds "Name". A null list counts as having no fields.
TClassField* FindField(TClassFields* fields, const std::string& name) {
  if (!fields) return nullptr;
  for (TClassField* f : *fields)
    if (AsciiSameText(f->GetName(), name)) return f;
  return nullptr;
}

}  // namespace

// Decides the delete rule of a lookup's foreign key in AddFieldFromClass: true there means
// cascade. A lookup that is not by reference is turned down early, and so are null arguments; a
// class without dependencies ends in false.
bool IsDetailsMasterField(IDataClass* dataClass, TClassField* field) {
  if (!dataClass || !field || !field->IsLookup()) return false;
  TClassFieldLookupDefinition* lookup = field->LookUpIfAny();
  if (!lookup || !lookup->GetByReference()) return false;
  RefPtr<IDataClassDependencies> dependencies = dataClass->GetIDependOnClasses();
  for (int32_t i = 0; dependencies && i < dependencies->Count(); ++i) {
    RefPtr<IDataClassDependency> d = dependencies->Get(i);
    if (!d || d->GetType() != TDataClassTypes::DependencyType::MasterDetailDependency) continue;
    // By name and key field: the referenced class need not be resolved.
    if (d->GetRefDataClass() == lookup->GetDataClass() && d->GetRefField() == lookup->GetKeyField()) return true;
  }
  return false;
}

// The walk starts at the given class itself and goes up, so the nearest declaring class wins when
// several have the name. A null class ends the loop at once.
RefPtr<IDataClass> GetFieldDataClass(IDataClass* dataClass, const std::string& name) {
  for (RefPtr<IDataClass> c(dataClass); c; c = c->GetBaseClass())
    if (FindField(c->GetFields(), name)) return c;
  return nullptr;
}

// Both SchemaFromDataClass forms call this first, because they then use the class and its
// definition without testing them again.
void TSchema::RequireDataClass() const {
  if (!fDataClass || !fDataClass->GetDefinition())
    throw EAssertionFailed("Cannot initialize Schema form Data Class without data class!");
}

std::string TSchema::CalcLookupKeyFieldSource(TClassField* field) {
  TClassFieldLookupDefinition* lookup = field->LookUpIfAny();
  const std::string lookupClass = lookup ? lookup->GetDataClass() : std::string();
  const std::string keyField = lookup ? lookup->GetKeyField() : std::string();
  // For the key "ID" the class name is enough, so the lookup class need not be resolved. Any other
  // key needs the class object, and a null lookup ends in the exception below.
  if (keyField == "ID") return lookupClass;
  auto* classObject = lookup ? dynamic_cast<IDataClass*>(lookup->DataClassObject()) : nullptr;
  if (!classObject)
    throw EAssertionFailed("LookUp.DataClass object not initialized. Expecting class " + lookupClass);
  TClassField* key = FindField(classObject->GetFields(), keyField);
  if (!key)
    Refuse(Format("Key field %s for lookup %s does not exist in lookup class %s",
                  {Variant(keyField), Variant(field->GetName()), Variant(lookupClass)}));
  // For a key other than "ID" the result is the source of the key field, not the name of the
  // lookup class.
  return key->GetSource();
}

// The column of a field with its lookup foreign key and unique key; constraint names take
// the prefix given ("N" shortened in the kinds form, as it is in the names form).
void TSchema::AddFieldFromClass(TSchemaTable* table, TClassField* field, const std::string& prefix,
                                TSchemaKinds kinds) {
  const std::string n = fDataClass->GetName();
  if (kinds.Contains(sdkTable))
    table->FieldList()->Add(field->GetName(), field->GetDataType(), field->GetSize(), field->GetScale(),
                            field->IsMust(), field->GetDefaultValue());
  // The column and the constraints are chosen separately: sdkTable alone stops here with just the
  // column, and sdkConstraints alone skips the column but still adds the keys.
  if (!kinds.Contains(sdkConstraints)) return;
  TClassFieldLookupDefinition* lookup = field->LookUpIfAny();
  // With prefix "Order" and field "Customer" the key is named FK_Order_Customer. Deleting the
  // referenced row deletes this one only when the lookup is the class's master link; otherwise the
  // rule is no action.
  if (field->IsLookup() && lookup && lookup->GetByReference())
    table->AddConstraint("FK_" + prefix + "_" + field->GetName(), n, field->GetName(), false, true, false,
                         CalcLookupKeyFieldSource(field), lookup->GetKeyField(), scrUpdateNoAction,
                         IsDetailsMasterField(fDataClass.get(), field) ? scrDeleteCascade : scrDeleteNoAction);
  // A field can get both a foreign key and a unique key. "ID" is left out because the kinds form
  // covers it with the primary key.
  if (field->IsUnique() && field->GetName() != "ID")
    table->AddConstraint("UK_" + prefix + "_" + field->GetName(), n, field->GetName(), false, false, true, "", "",
                         scrUpdateNoAction, scrDeleteNoAction);
}

void TSchema::SchemaFromDataClass(TSchemaTable* table, TSchemaKinds kinds) {
  RequireDataClass();
  const std::string n = fDataClass->GetName();
  // The short name serves only in constraint names. For a class "SYS$A$B" the table keeps that
  // name, while the primary key becomes PK_A_B.
  const std::string shortName = SchemaShortName(n);
  if (kinds.Contains(sdkTable)) table->SetTableName(n);
  if (kinds.Contains(sdkConstraints)) {
    table->AddConstraint("PK_" + shortName, n, "ID", true, false, false, "", "", scrUpdateNoAction,
                         scrDeleteNoAction);
    // The row shares its ID with a row of the direct base class, and the cascade removes this row
    // when the base row is deleted.
    if (RefPtr<IDataClass> base = fDataClass->GetBaseClass())
      table->AddConstraint("FK_" + shortName, n, "ID", false, true, false, base->GetName(), "ID", scrUpdateNoAction,
                           scrDeleteCascade);
  }
  // Added before the loop so that it comes first; a definition field called "ID" in any letter
  // case then finds this column and leaves it unchanged.
  if (kinds.Contains(sdkTable)) table->FieldList()->Add("ID", dtFixString, 32, 0, true, Variant());
  TClassDefinition* definition = fDataClass->GetDefinition();
  for (TClassField* field : *definition->Fields()) {
    // A calculated field gets neither a column nor keys.
    if (field->IsCalculated()) continue;
    AddFieldFromClass(table, field, shortName, kinds);
  }
  if (kinds.Contains(sdkIndices))
    for (TClassIndex* index : *definition->Indices())
      table->AddIndex(index->GetName(), index->GetUnique(), IndexFields(*index));
}

// Adds just the named parts: no ID column, primary key or base-class link unless a field is named
// for it. An unknown name raises midway, and what was added to the table before it stays there.
void TSchema::SchemaFromDataClass(TSchemaTable* table, const std::vector<std::string>& fields,
                                  const std::vector<std::string>& indices) {
  RequireDataClass();
  const std::string n = fDataClass->GetName();
  table->SetTableName(n);
  TClassDefinition* definition = fDataClass->GetDefinition();
  for (const std::string& name : fields) {
    TClassField* field = FindField(definition->Fields(), name);
    if (!field) {
      // The search begins at this class, so the comparison with its own name makes sure that the
      // message about a base class names a real ancestor.
      RefPtr<IDataClass> owner = GetFieldDataClass(fDataClass.get(), name);
      if (owner && owner->GetName() != n)
        Refuse(
            Format("Schema alter is not possible. The field %s does not exist in data class %s. It belongs to "
                   "base data class. To change it, please edit %s",
                   {Variant(name), Variant(n), Variant(owner->GetName())}));
      Refuse(Format("Schema alter is not possible. The field %s does not exist in data class %s",
                    {Variant(name), Variant(n)}));
    }
    AddFieldFromClass(table, field, n, TSchemaKinds{sdkTable, sdkConstraints});
  }
  for (const std::string& name : indices) {
    TClassIndex* found = nullptr;
    for (TClassIndex* index : *definition->Indices())
      if (AsciiSameText(index->GetName(), name)) {
        found = index;
        break;
      }
    if (!found)
      Refuse(Format("Schema alter is not possible. The index %s does not exist in data class %s",
                    {Variant(name), Variant(n)}));
    // The name comes from the definition, so the index keeps its declared spelling even if it was
    // asked for in another letter case.
    table->AddIndex(found->GetName(), found->GetUnique(), IndexFields(*found));
  }
}

}  // namespace velmoran
