/*
 * Holds a description of database tables with their fields, indices and constraints, and turns it
 * into JSON text and back. A TSchema keeps five table lists: the plain tables and those to create,
 * alter, drop or delete. Create, Alter, Drop and Delete fill their list from the data class
 * through SchemaFromDataClass, while the AddTable family fills the same lists by table name. The
 * property tables set the JSON keys used by LoadFromString and SaveToString. Read, Write and DDL
 * only throw here and name the TransactionSchema method to use instead.
 */
#include "common/query/schema.h"

#include "common/base/base_error.h"
#include "common/base/format.h"
#include "common/base/string_helpers.h"
#include "common/serialization/serialization_helpers.h"
#include "platform/ascii_text.h"

namespace velmoran {

namespace {

// Saving leaves out default and empty values, so a key missing from saved text can mean either.
// Both sets share soPreferText and soJSON, which keeps the written form readable by the loader.
constexpr TSerializationOptions kSaveOptions = soPreferText | soIgnoreDefaults | soIgnoreEmptyValues | soJSON;
constexpr TSerializationOptions kLoadOptions = soPreferText | soJSON;

}  // namespace

// The order matters: "SYS$PK$USERS" first loses "SYS$" and then becomes "PK_USERS". Replacing "$"
// first would leave no "SYS$" to find and give "SYS_PK_USERS".
std::string SchemaShortName(const std::string& name) {
  return StringReplaceAll(StringReplaceAll(name, "SYS$", ""), "$", "_");
}

// ---- parts ----------------------------------------------------------------------------------

TSchemaField::TSchemaField(TFieldDataType dataType, std::string name, int32_t size, int32_t scale, bool isMust,
                           Variant defaultValue, std::string description)
    : fSchema(nullptr),
      fDataType(dataType),
      fName(std::move(name)),
      fDescription(std::move(description)),
      fScale(scale),
      fSize(size),
      fIsMust(isMust),
      fDefault(std::move(defaultValue)) {}

// fDescription and fSchema are not listed, so a field's description is lost when a schema is saved
// and loaded again.
const TPropertyTable& TSchemaField::PropertyTable() {
  static const TPropertyTable table(nullptr, {
      Property<&TSchemaField::fDataType>("__dataType"),
      Property<&TSchemaField::fName>("__name"),
      Property<&TSchemaField::fScale>("__scale"),
      Property<&TSchemaField::fSize>("__size"),
      Property<&TSchemaField::fIsMust>("__isMust"),
      Property<&TSchemaField::fDefault>("__default"),
  });
  return table;
}

const TPropertyTable& TSchemaIndex::PropertyTable() {
  static const TPropertyTable table(nullptr, {
      Property<&TSchemaIndex::fName>("__name"),
      Property<&TSchemaIndex::fFields>("__fields"),
      Property<&TSchemaIndex::fIsUnique>("__isUnique"),
  });
  return table;
}

// Joins the field names with commas in index order, so (A, B) gives "A,B" and differs from (B, A).
// An index without fields gives an empty string.
std::string TSchemaIndex::Key() const {
  std::string key;
  for (size_t i = 0; i < fFields.size(); ++i) key += (i ? "," : "") + fFields[i];
  return key;
}

const TPropertyTable& TSchemaConstraint::PropertyTable() {
  static const TPropertyTable table(nullptr, {
      Property<&TSchemaConstraint::fName>("__name"),
      Property<&TSchemaConstraint::fTableName>("__tableName"),
      Property<&TSchemaConstraint::fFieldName>("__fieldName"),
      Property<&TSchemaConstraint::fRefTableName>("__refTableName"),
      Property<&TSchemaConstraint::fRefFieldName>("__refFieldName"),
      Property<&TSchemaConstraint::fUpdateRule>("__updateRule"),
      Property<&TSchemaConstraint::fDeleteRule>("__deleteRule"),
      Property<&TSchemaConstraint::fIsPrimaryKey>("__isPrimaryKey"),
      Property<&TSchemaConstraint::fIsForeignKey>("__isForeignKey"),
      Property<&TSchemaConstraint::fIsUniqueKey>("__isUniqueKey"),
  });
  return table;
}

// Builds the constraint clause from the first flag that is set, in the order primary, foreign,
// unique; with none set it throws. The SQL uses the shortened name, the error the full one. For
// example, primary key "SYS$PK$USERS" on field ID gives "CONSTRAINT PK_USERS PRIMARY KEY (ID)"
// before the rules are added.
std::string TSchemaConstraint::SqlText() const {
  const std::string name = SchemaShortName(fName);
  std::string text;
  if (fIsPrimaryKey)
    text = Format("CONSTRAINT %s PRIMARY KEY (%s)", {Variant(name), Variant(fFieldName)});
  else if (fIsForeignKey)
    text = Format("CONSTRAINT %s FOREIGN KEY (%s) REFERENCES %s (%s)",
                  {Variant(name), Variant(fFieldName), Variant(fRefTableName), Variant(fRefFieldName)});
  else if (fIsUniqueKey)
    text = Format("CONSTRAINT %s UNIQUE KEY (%s)", {Variant(name), Variant(fFieldName)});
  else
    throw Exception(Format("Constraint %s is of unsupported type", {Variant(fName)}));
  // The rule's numeric value is the index into these arrays, so their order must follow the enums.
  // Entry 0 is empty and adds no clause.
  static const char* const kUpdate[] = {"", " ON UPDATE CASCADE", " ON UPDATE SET NULL", " ON UPDATE SET DEFAULT",
                                        " ON UPDATE RESTRICT"};
  static const char* const kDelete[] = {"", " ON DELETE CASCADE", " ON DELETE SET NULL", " ON DELETE SET DEFAULT",
                                        " ON DELETE RESTRICT"};
  // The comparison keeps the index inside the array; a value above the last rule adds nothing.
  if (fUpdateRule <= scrUpdateRestrict) text += kUpdate[fUpdateRule];
  if (fDeleteRule <= scrDeleteRestrict) text += kDelete[fDeleteRule];
  return text;
}

// ---- tables ---------------------------------------------------------------------------------

TSchemaTable::TSchemaTable(TSchema* schema)
    : fSchema(schema),
      fFields(New<TSchemaFields>(schema)),
      fIndices(New<TSchemaIndices>(schema)),
      fConstraints(New<TSchemaConstraints>(schema)) {}

// Builds a table that belongs to no schema; its three collections are created with a null schema
// as well.
TSchemaTable::TSchemaTable(const std::string& table) : TSchemaTable(static_cast<TSchema*>(nullptr)) {
  fTableName = table;
}

// The constructor creates the three collections, and the methods below use them without a null
// check, so they must stay set for the table's whole life.
const TPropertyTable& TSchemaTable::PropertyTable() {
  static const TPropertyTable table(nullptr, {
      Property<&TSchemaTable::fTableName>("__table"),
      Property<&TSchemaTable::fFields>("__fields").ReadOnly().KeepWhenAbsent(),
      Property<&TSchemaTable::fIndices>("__indices").ReadOnly().KeepWhenAbsent(),
      Property<&TSchemaTable::fConstraints>("__constraints").ReadOnly().KeepWhenAbsent(),
  });
  return table;
}

// Walks the fields in order and ignores ASCII case, so "id" finds "ID". Returns the first match,
// or null when there is none.
TSchemaField* TSchemaTable::FieldByName(const std::string& name) const {
  for (int32_t i = 0; i < fFields->Count(); ++i)
    if (AsciiSameText(fFields->Get(i)->Name(), name)) return fFields->Get(i);
  return nullptr;
}

// Does no name check of its own, so a caller who wants to avoid a repeated field should ask
// FieldByName first.
RefPtr<ISchemaField> TSchemaTable::AddField(const std::string& name, TFieldDataType dataType, int32_t size,
                                            int32_t scale, bool isMust, const Variant& defaultValue) {
  return RefPtr<ISchemaField>(fFields->Add(name, dataType, size, scale, isMust, defaultValue));
}

RefPtr<ISchemaIndex> TSchemaTable::AddIndex(const std::string& name, bool isUnique,
                                            const std::vector<std::string>& fields) {
  return RefPtr<ISchemaIndex>(fIndices->Add(name, isUnique, fields));
}

// Passes the flags on unchecked. SqlText later needs at least one of the three key flags, so a
// constraint without them fails there and not here.
RefPtr<ISchemaConstraint> TSchemaTable::AddConstraint(const std::string& name, const std::string& tableName,
                                                      const std::string& fieldName, bool isPrimaryKey,
                                                      bool isForeignKey, bool isUniqueKey,
                                                      const std::string& refTableName, const std::string& refFieldName,
                                                      TSchemaConstraintUpdateRule updateRule,
                                                      TSchemaConstraintDeleteRule deleteRule) {
  return RefPtr<ISchemaConstraint>(fConstraints->Add(name, tableName, fieldName, isPrimaryKey, isForeignKey,
                                                     isUniqueKey, refTableName, refFieldName, updateRule, deleteRule));
}

// Appends a new table without a name and without looking for duplicates; the overload taking a
// name does that lookup.
TSchemaTable* TSchemaTables::Add() { return fList.AddSelf(New<TSchemaTable>(fSchema)); }

TSchemaTable* TSchemaTables::Find(const std::string& name) const {
  for (int32_t i = 0; i < fList.Count(); ++i)
    if (AsciiSameText(fList.Get(i)->TableName(), name)) return fList.Get(i);
  return nullptr;
}

// Returns the existing table when the name is already present. Adding "Orders" and then "ORDERS"
// gives the same table, which keeps the spelling "Orders".
RefPtr<ISchemaTable> TSchemaTables::Add(const std::string& name) {
  TSchemaTable* table = Find(name);
  if (!table) {
    table = Add();
    table->SetTableName(name);
  }
  return RefPtr<ISchemaTable>(table);
}

// ---- the schema -----------------------------------------------------------------------------

TSchema::TSchema(IDataClass* dataClass) : TSchema(nullptr, nullptr, dataClass) {}

// The lists receive this pointer while the schema is still being constructed, so their
// constructors must not call into it.
TSchema::TSchema(ISession* session, IStorage* storage, IDataClass* dataClass)
    : fSession(session),
      fStorage(storage),
      fDataClass(dataClass),
      fTables(New<TSchemaTables>(this)),
      fTablesCreate(New<TSchemaTables>(this)),
      fTablesAlter(New<TSchemaTables>(this)),
      fTablesDrop(New<TSchemaTables>(this)),
      fTablesDelete(New<TSchemaTables>(this)) {}

// The session, storage and data class are not listed, so they are not part of the saved text and a
// loaded schema has to get them from its constructor.
const TPropertyTable& TSchema::PropertyTable() {
  static const TPropertyTable table(nullptr, {
      Property<&TSchema::fSupported>("__supported"),
      Property<&TSchema::fTables>("__tables").ReadOnly().KeepWhenAbsent(),
      Property<&TSchema::fTablesCreate>("__create").ReadOnly().KeepWhenAbsent(),
      Property<&TSchema::fTablesAlter>("__alter").ReadOnly().KeepWhenAbsent(),
      Property<&TSchema::fTablesDrop>("__drop").ReadOnly().KeepWhenAbsent(),
      Property<&TSchema::fTablesDelete>("__delete").ReadOnly().KeepWhenAbsent(),
  });
  return table;
}

void TSchema::Read() { throw Exception("Schema.Read is not implemented use TransactionSchema.Read"); }
void TSchema::Write() { throw Exception("Schema.Write is not implemented use TransactionSchema.Write"); }
std::string TSchema::DDL() { throw Exception("Schema.DDL is not implemented use TransactionSchema.CreateDDL"); }

// Clearing first leaves the list with just the table built from the data class. Tables added
// earlier through AddCreateTable are lost, so call that after Create.
void TSchema::Create(TSchemaKinds createKinds) {
  fTablesCreate->Clear();
  SchemaFromDataClass(fTablesCreate->Add(), createKinds);
}

void TSchema::Alter(TSchemaKinds alterKinds) {
  fTablesAlter->Clear();
  SchemaFromDataClass(fTablesAlter->Add(), alterKinds);
}

// Shares its list with the overload taking kinds, and both clear it, so the later call replaces
// the result of the earlier one.
void TSchema::Alter(const std::vector<std::string>& fields, const std::vector<std::string>& indices) {
  fTablesAlter->Clear();
  SchemaFromDataClass(fTablesAlter->Add(), fields, indices);
}

// Describes the named fields and indices to drop from the table, whereas Delete below asks for all
// schema kinds.
void TSchema::Drop(const std::vector<std::string>& fields, const std::vector<std::string>& indices) {
  fTablesDrop->Clear();
  SchemaFromDataClass(fTablesDrop->Add(), fields, indices);
}

void TSchema::Delete() { SchemaFromDataClass(fTablesDelete->Add(), AllSchemaKinds()); }

// This and the four methods below go through TSchemaTables::Add, so asking again for a name
// already in that list returns the same table to extend. The lists are independent: one name can
// appear in several of them.
RefPtr<ISchemaTable> TSchema::AddTable(const std::string& name) { return fTables->Add(name); }
RefPtr<ISchemaTable> TSchema::AddCreateTable(const std::string& name) {
  return fTablesCreate->Add(name);
}
RefPtr<ISchemaTable> TSchema::AddAlterTable(const std::string& name) {
  return fTablesAlter->Add(name);
}
RefPtr<ISchemaTable> TSchema::AddDeleteTable(const std::string& name) {
  return fTablesDelete->Add(name);
}
RefPtr<ISchemaTable> TSchema::AddDropTable(const std::string& name) {
  return fTablesDrop->Add(name);
}

// Loads into this existing object, so the session, storage and data class it was constructed with
// stay in place.
void TSchema::LoadFromString(const std::string& text) { StringToObject(text, this, kLoadOptions); }

std::string TSchema::SaveToString() { return ObjectToString(this, kSaveOptions); }

}  // namespace velmoran
