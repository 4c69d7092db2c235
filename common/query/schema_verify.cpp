// Verification of the tables a schema read against the table its data class expects, and
// the change lists made from the findings.
#include "common/query/schema_verify.h"

#include "common/base/format.h"
#include "common/query/schema.h"
#include "common/serialization/serialization_helpers.h"
#include "common/services/log.h"
#include "platform/ascii_text.h"

namespace velmoran {

namespace {

// Saving leaves out empty and default values. A finding made by _Add starts with kind mdvNone and
// empty texts, and that is what a property absent from the text stands for when it is loaded.
constexpr TSerializationOptions kSaveOptions = soPreferText | soIgnoreDefaults | soIgnoreEmptyValues | soJSON;
constexpr TSerializationOptions kLoadOptions = soPreferText | soJSON;

std::string TypeText(TFieldDataType type) { return TDataClassField::DataTypeToStr(type); }

// PWD in the two grantee tables is exempt from the redundant-column finding alone.
// RedundantColumns asks only about found columns that the data class lacks, so a PWD column the
// class does expect is still compared as usual.
bool IsIgnoredField(const std::string& table, const std::string& field) {
  return AsciiSameText(field, "PWD") && (AsciiSameText(table, "SYS$GRANTEE") || AsciiSameText(table, "SYS$DSGRANTEE"));
}

// Full names are compared, so FK_APP is exempt and FK_APP_1 is not. The checks for redundant
// indices and for redundant constraints both ask this, so a constraint and an index of one of
// these names are both passed over.
bool IsIgnoredKeyName(const std::string& name) {
  for (const char* n : {"FK_CLASS", "FK_CLASS_BASE", "FK_APP", "FK_APP_BASE"})
    if (AsciiSameText(name, n)) return true;
  return false;
}

// ColumnType treats these three types as interchangeable as long as the sizes agree: an expected
// dtPassword of 50 fits a found dtVarString of 50 but not one of 40.
bool IsVarText(TFieldDataType t) { return t == dtVarString || t == dtPassword || t == dtHyperLink; }

// Compares two constraints as E and F do: primary or unique keys on the same column, or
// foreign keys to the same column of the same table.
bool ConstraintsMatch(TSchemaConstraint* e, TSchemaConstraint* a) {
  // The first kind that both sides share decides. Two primary keys on different columns give false
  // here, even if both were also foreign keys to the same target.
  if (e->IsPrimaryKey() && a->IsPrimaryKey()) return AsciiSameText(e->FieldName(), a->FieldName());
  if (e->IsUniqueKey() && a->IsUniqueKey()) return AsciiSameText(e->FieldName(), a->FieldName());
  if (e->IsForeignKey() && a->IsForeignKey())
    return AsciiSameText(e->RefTableName(), a->RefTableName()) && AsciiSameText(e->RefFieldName(), a->RefFieldName());
  return false;
}

// Called on a pair that ConstraintsMatch has accepted, so at least one kind is shared. The other
// kinds must agree too: an expected key that is both primary and foreign is mismatched with a
// found one that is primary only.
bool RulesMismatch(TSchemaConstraint* e, TSchemaConstraint* a) {
  if (e->IsPrimaryKey() != a->IsPrimaryKey() || e->IsForeignKey() != a->IsForeignKey() ||
      e->IsUniqueKey() != a->IsUniqueKey())
    return true;
  auto lenientUpdate = [](TSchemaConstraintUpdateRule r) { return r == scrUpdateNoAction || r == scrUpdateRestrict; };
  auto lenientDelete = [](TSchemaConstraintDeleteRule r) { return r == scrDeleteNoAction || r == scrDeleteRestrict; };
  // Differing update rules count only when neither side is no action or restrict; one such rule on
  // either side lets the pair pass. The delete rules below are judged the same way.
  if (e->UpdateRule() != a->UpdateRule() && !lenientUpdate(e->UpdateRule()) && !lenientUpdate(a->UpdateRule()))
    return true;
  return e->DeleteRule() != a->DeleteRule() && !lenientDelete(e->DeleteRule()) && !lenientDelete(a->DeleteRule());
}

// Compares one expected table with one found table. Findings about missing or mismatched parts
// carry the expected object, and findings about redundant parts carry the found one; Difference
// puts these same objects into its change lists.
class TVerifier {
public:
  // Takes bare pointers, so the caller must keep the list and both tables alive until Run returns,
  // as Verify does.
  TVerifier(TSchemaVerifies* out, TSchemaTable* expected, TSchemaTable* found)
      : fOut(out), fE(expected), fA(found), fT(expected->TableName()), fTa(found->TableName()) {}

  // The order of the steps is the order of the findings, and so of the lines in Description and of
  // the parts Difference appends: columns come before the indices and constraints built on them.
  void Run() {
    Columns();
    RedundantColumns();
    Indices();
    RedundantIndices();
    Constraints();
    RedundantConstraints();
  }

private:
  void Add(const std::string& name, TSchemaVerifyError kind, const std::string& text, IBaseInterface* object) {
    fOut->Add(name, kind, text, object);
  }

  // Looks up each expected column by name in the found table. A missing column gives one finding
  // and no further checks; a present one can give two, one for nullability and one for its type.
  void Columns() {
    for (int32_t i = 0; i < fE->FieldList()->Count(); ++i) {
      TSchemaField* e = fE->FieldList()->Get(i);
      TSchemaField* a = fA->FieldByName(e->Name());
      if (!a) {
        Add(e->Name(), mdvMissingField, Format("Table %s expected field %s (%d) is missing",
                                               {Variant(fT), Variant(TypeText(e->DataType())), Variant(e->Size())}),
            e);
        continue;
      }
      // Both directions share one kind. A found column that must have a value refuses rows the
      // class leaves empty, while one that may be null can hold a gap the class does not allow.
      if (!e->IsMust() && a->IsMust())
        Add(e->Name(), mdvMismatchedFieldMust,
            Format("Table %s expected field %s is nullable (can be without a value), \r\nbut the actual field is not "
                   "nullable (must have a value)!",
                   {Variant(fT), Variant(e->Name())}),
            e);
      else if (e->IsMust() && !a->IsMust())
        Add(e->Name(), mdvMismatchedFieldMust,
            Format("Table %s expected field %s is not nullable (must have a value), \r\nbut the actual field is "
                   "nullable (can be without a value)!",
                   {Variant(fT), Variant(e->Name())}),
            e);
      ColumnType(e, a);
    }
  }

  // Judges whether the found column can hold what the expected type holds. A fit adds nothing, a
  // workable substitute is reported as mdvCompatibleFieldType and the rest as
  // mdvMismatchedFieldType. The two are kept apart because only the second makes IsOperational
  // answer false, and Difference can be told to ignore the first.
  void ColumnType(TSchemaField* e, TSchemaField* a) {
    const TFieldDataType et = e->DataType(), at = a->DataType();
    const std::vector<Variant> m1 = {Variant(fT), Variant(e->Name()), Variant(TypeText(et)), Variant(TypeText(at))};
    const std::string M1 = "Table %s expected field %s type is %s, \r\nbut the actual type is %s";
    const std::string M2 =
        "Table %s expected field %s type is %s, \r\nbut the actual type is %s (actual type is compatible, but might "
        "cause problems)";
    auto m3 = [&] {
      return Format("Table %s expected field %s type is %s (%d), \r\nbut the actual type is %s (%d)",
                    {Variant(fT), Variant(e->Name()), Variant(TypeText(et)), Variant(e->Size()), Variant(TypeText(at)),
                     Variant(a->Size())});
    };
    auto mismatch = [&](const std::string& text) { Add(e->Name(), mdvMismatchedFieldType, text, e); };
    auto compatible = [&] { Add(e->Name(), mdvCompatibleFieldType, Format(M2, m1), e); };
    switch (et) {
      case dtBoolean:
        // A fixed text of exactly one character is accepted as a boolean without any finding; one
        // of two characters is a mismatch.
        if (!(at == dtBoolean || (at == dtFixString && a->Size() == 1))) mismatch(m3());
        break;
      case dtInteger:
        if (at == dtInteger) break;
        // Ten digits are needed for the 32-bit range, whose largest value is 2147483647. A numeric
        // of size 10 is therefore reported as compatible and one of size 9 as mismatched.
        if (at == dtNumeric && a->Size() >= 10) compatible();
        else mismatch(Format(M1, m1));
        break;
      case dtLargeint:
        if (at == dtLargeint) break;
        // The same reasoning with 19 digits, as in 9223372036854775807. A found dtInteger is
        // narrower and ends in the mismatch branch.
        if (at == dtNumeric && a->Size() >= 19) compatible();
        else mismatch(Format(M1, m1));
        break;
      case dtNumeric:
        // Size and scale may each be larger than expected but not smaller: an expected size 15
        // with scale 2 accepts 18 with 4 and refuses 18 with 0.
        if (!(at == dtNumeric && a->Scale() >= e->Scale() && a->Size() >= e->Size()))
          mismatch(Format("Table %s expected field %s type is %s (scale %d), but the actual type is %s (scale %d)",
                          {Variant(fT), Variant(e->Name()), Variant(TypeText(et)), Variant(e->Scale()),
                           Variant(TypeText(at)), Variant(a->Scale())}));
        break;
      case dtCurrency:
        // The scale must be exactly 4 here, so a numeric with scale 6 is refused as well as one
        // with scale 2. The size is not looked at.
        if (!(at == dtCurrency || (at == dtNumeric && a->Scale() == 4)))
          mismatch(Format("Table %s expected field %s type is %s (scale 4), \r\nbut the actual type is %s (scale %d)",
                          {Variant(fT), Variant(e->Name()), Variant(TypeText(et)), Variant(TypeText(at)),
                           Variant(a->Scale())}));
        break;
      case dtFloat:
        // Widening goes one way: an expected dtFloat accepts a found dtDouble, while an expected
        // dtDouble needs the same type in the next case.
        if (!(at == dtFloat || at == dtDouble)) mismatch(Format(M1, m1));
        break;
      case dtDouble:
      case dtDateTime:
        if (at != et) mismatch(Format(M1, m1));
        break;
      case dtDate:
      case dtTime:
        // A date-time column can hold a date or a time alone, so it is accepted. The reverse falls
        // under the case above and is refused, since a part of the value would have no place.
        if (!(at == et || at == dtDateTime)) mismatch(Format(M1, m1));
        break;
      case dtFixString:
        // The size must be equal, not merely sufficient: an expected 10 against a found 20 is
        // reported. The variable-length texts below follow the same rule.
        if (!(at == dtFixString && a->Size() == e->Size())) mismatch(m3());
        break;
      case dtVarString:
      case dtPassword:
      case dtHyperLink:
        if (!(IsVarText(at) && a->Size() == e->Size())) mismatch(m3());
        break;
      case dtMemo:
      case dtRichText:
        // Long text may be kept in a binary column without a finding, but not the other way round:
        // an expected dtBlob refuses a found dtMemo in the next case.
        if (!(at == dtMemo || at == dtRichText || at == dtBlob || at == dtImage)) mismatch(Format(M1, m1));
        break;
      case dtBlob:
      case dtImage:
        if (!(at == dtBlob || at == dtImage)) mismatch(Format(M1, m1));
        break;
      default:
        // Reached by an expected type that has no case above. The exception leaves Run and Verify,
        // so one such column costs the whole list of findings. A type newly added to
        // TFieldDataType needs a case here before tables using it can be verified.
        throw Exception(Format("DB driver. Field %s data type is not supported.", {Variant(a->Name())}));
    }
  }

  // The pass in the opposite direction. The finding carries the found column, as the expected
  // table has none to offer.
  void RedundantColumns() {
    for (int32_t i = 0; i < fA->FieldList()->Count(); ++i) {
      TSchemaField* a = fA->FieldList()->Get(i);
      if (fE->FieldByName(a->Name()) || IsIgnoredField(fT, a->Name())) continue;
      Add(a->Name(), mdvRedundantField, Format("Table %s has redundant field %s", {Variant(fT), Variant(a->Name())}),
          a);
    }
  }

  // Pairs indices by their key and not by name, so a found index with another name on the same key
  // counts as the expected one. The first match wins; null when there is none.
  static TSchemaIndex* IndexByKey(TSchemaTable* table, const std::string& key) {
    for (int32_t i = 0; i < table->IndexList()->Count(); ++i)
      if (AsciiSameText(table->IndexList()->Get(i)->Key(), key)) return table->IndexList()->Get(i);
    return nullptr;
  }

  void Indices() {
    for (int32_t i = 0; i < fE->IndexList()->Count(); ++i) {
      TSchemaIndex* e = fE->IndexList()->Get(i);
      const std::string key = e->Key();
      TSchemaIndex* a = IndexByKey(fA, key);
      if (a && a->IsUnique() != e->IsUnique())
        Add(e->Name(), mdvMismatchedIndex,
            Format("Table's %s index %s on field(s) %s is mismatched. ", {Variant(fT), Variant(e->Name()), Variant(key)}) +
                (e->IsUnique() ? "Expected unique index, while actual index is not-unique"
                               : "Expected not-unique index, while actual index is unique"),
            e);
      else if (!a)
        Add(e->Name(), mdvMissingIndex,
            Format("Table %s is missing index %s on field(s) %s", {Variant(fT), Variant(e->Name()), Variant(key)}), e);
    }
  }

  // Tells whether a found index stands for a one-column key that the class expects as a
  // constraint. Name and column must both agree, and a unique key accepts only a unique index. An
  // expected foreign key K1 on column X explains a found index K1 on X, but not an index K2 on X.
  bool CoveredByConstraint(TSchemaIndex* a) const {
    const std::vector<std::string> fields = a->Fields();
    if (fields.size() != 1) return false;
    for (int32_t i = 0; i < fE->ConstraintList()->Count(); ++i) {
      TSchemaConstraint* c = fE->ConstraintList()->Get(i);
      const bool kind = c->IsPrimaryKey() || c->IsForeignKey() || (c->IsUniqueKey() && a->IsUnique());
      if (kind && AsciiSameText(c->Name(), a->Name()) && AsciiSameText(c->FieldName(), fields[0])) return true;
    }
    return false;
  }

  void RedundantIndices() {
    for (int32_t i = 0; i < fA->IndexList()->Count(); ++i) {
      TSchemaIndex* a = fA->IndexList()->Get(i);
      if (IndexByKey(fE, a->Key()) || CoveredByConstraint(a) || IsIgnoredKeyName(a->Name())) continue;
      Add(a->Name(), mdvRedundantIndex,
          Format("Table %s has redundant index %s on field(s) %s", {Variant(fTa), Variant(a->Name()), Variant(a->Key())}),
          a);
    }
  }

  // Constraint names play no part in the pairing, so a found constraint with a different name can
  // still satisfy the expected one. The first one accepted by ConstraintsMatch is taken.
  static TSchemaConstraint* Matching(TSchemaTable* table, TSchemaConstraint* c) {
    for (int32_t i = 0; i < table->ConstraintList()->Count(); ++i)
      if (ConstraintsMatch(c, table->ConstraintList()->Get(i))) return table->ConstraintList()->Get(i);
    return nullptr;
  }

  void Constraints() {
    for (int32_t i = 0; i < fE->ConstraintList()->Count(); ++i) {
      TSchemaConstraint* e = fE->ConstraintList()->Get(i);
      if (TSchemaConstraint* a = Matching(fA, e)) {
        if (RulesMismatch(e, a))
          Add(e->Name(), mdvMismatchedConstraint,
              Format("Table %s constraint %s is mismatched.\r\nExpected constraint is %s\r\nActual constraint is   %s",
                     {Variant(fT), Variant(e->Name()), Variant(e->SqlText()), Variant(a->SqlText())}),
              e);
      } else {
        Add(e->Name(), mdvMissingConstraint,
            Format("Table %s is missing expected %s.", {Variant(fT), Variant(e->SqlText())}), e);
      }
    }
  }

  // A found unique key enforces the same as an expected unique index on that column, so it is not
  // redundant. It is the counterpart of CoveredByConstraint, with the roles of index and
  // constraint exchanged.
  bool CoveredByUniqueIndex(TSchemaConstraint* a) const {
    if (!a->IsUniqueKey()) return false;
    for (int32_t i = 0; i < fE->IndexList()->Count(); ++i) {
      TSchemaIndex* index = fE->IndexList()->Get(i);
      if (index->IsUnique() && AsciiSameText(index->Key(), a->FieldName())) return true;
    }
    return false;
  }

  void RedundantConstraints() {
    for (int32_t i = 0; i < fA->ConstraintList()->Count(); ++i) {
      TSchemaConstraint* a = fA->ConstraintList()->Get(i);
      bool matched = false;
      for (int32_t j = 0; j < fE->ConstraintList()->Count() && !matched; ++j)
        matched = ConstraintsMatch(fE->ConstraintList()->Get(j), a);
      if (matched || CoveredByUniqueIndex(a) || IsIgnoredKeyName(a->Name())) continue;
      Add(a->Name(), mdvRedundantConstraint, Format("Table %s has redundant %s.", {Variant(fTa), Variant(a->SqlText())}),
          a);
    }
  }

  TSchemaVerifies* fOut;
  TSchemaTable* fE;
  TSchemaTable* fA;
  std::string fT;
  std::string fTa;
};

}  // namespace

// ---- findings -------------------------------------------------------------------------------

TSchemaVerify::TSchemaVerify(TSchemaVerifies* owner, std::string name, TSchemaVerifyError kind,
                             std::string description, IBaseInterface* object)
    : fSchemaVerifies(owner), fName(std::move(name)), fKind(kind), fDescription(std::move(description)) {
  // The object goes to the one member of its type; null, as for a missing table, leaves all three
  // empty. The reference keeps an expected column, index or constraint alive after Verify has let
  // go of the expected table it came from.
  if (auto* f = dynamic_cast<TSchemaField*>(object)) fField = RefPtr<ISchemaField>(f);
  else if (auto* x = dynamic_cast<TSchemaIndex*>(object)) fIndex = RefPtr<ISchemaIndex>(x);
  else if (auto* c = dynamic_cast<TSchemaConstraint*>(object)) fConstraint = RefPtr<ISchemaConstraint>(c);
}

// Just these three members travel in the text. The references to the column, index or constraint
// do not, so a finding read back has none and Rebuild must look the object up by kind and name.
const TPropertyTable& TSchemaVerify::PropertyTable() {
  static const TPropertyTable table(nullptr, {
      Property<&TSchemaVerify::fName>("__name"),
      Property<&TSchemaVerify::fKind>("__kind"),
      Property<&TSchemaVerify::fDescription>("__description"),
  });
  return table;
}

TSchemaVerifies::TSchemaVerifies(ISession* session, IStorage* storage, IDataClass* dataClass)
    : fSession(session), fStorage(storage), fDataClass(dataClass) {}

RefPtr<ISchemaVerify> TSchemaVerifies::Add(const std::string& name, TSchemaVerifyError kind,
                                           const std::string& description, IBaseInterface* object) {
  return RefPtr<ISchemaVerify>(fList.AddSelf(New<TSchemaVerify>(this, name, kind, description, object)));
}

// False when a table or column is missing or a column has an unusable type. Nullability,
// compatible types, indices, constraints and redundant parts leave it true, so a list can be
// operational while IsValid, which wants no findings at all, is false.
bool TSchemaVerifies::IsOperational() {
  for (int32_t i = 0; i < fList.Count(); ++i) switch (fList.Get(i)->Kind()) {
      case mdvMissingTable:
      case mdvMissingVersionTable:
      case mdvMissingAccessTable:
      case mdvMissingField:
      case mdvMismatchedFieldType:
        return false;
      default:
        break;
    }
  return true;
}

// One line for each finding, the last one ended by a line break too; an empty list gives an empty
// text.
std::string TSchemaVerifies::Description() {
  std::string text;
  for (int32_t i = 0; i < fList.Count(); ++i) text += fList.Get(i)->Description() + "\r\n";
  return text;
}

void TSchemaVerifies::Difference(ISchema* difference, TSchemaKinds kindsToVerify, bool ignoreCompatibleMismatch) {
  if (difference) difference->Difference(this, kindsToVerify, ignoreCompatibleMismatch);
}

void TSchemaVerifies::LoadFromString(const std::string& text) { StringToObject(text, this, kLoadOptions); }

std::string TSchemaVerifies::SaveToString() { return ObjectToString(this, kSaveOptions); }

// ---- the schema's verification ----------------------------------------------------------------

RefPtr<ISchemaVerifies> TSchema::Verify() {
  // Reads the database when no table is held yet. Otherwise the comparison runs against the tables
  // already loaded, so later changes in the database are not seen by a repeated call.
  if (fTables->Count() == 0) Read();
  // Null means that no verification took place, which differs from an empty list, meaning that
  // nothing was found. Callers must tell the two apart.
  if (!fSupported) return nullptr;
  RefPtr<TSchemaVerifies> out(New<TSchemaVerifies>(fSession.get(), fStorage.get(), fDataClass.get()));
  RequireDataClass();
  const std::string n = fDataClass->GetName();
  TSchemaTable* found = fTables->Find(n);
  if (!found) {
    // Without the main table there is nothing to compare, so this stays the only finding and the
    // version and access tables are not looked for.
    out->Add(n, mdvMissingTable, Format("Expected table %s is missing", {Variant(n)}), nullptr);
    return out;
  }
  RefPtr<TSchemaTable> expected(New<TSchemaTable>(this));
  // The expected side is built with every kind of part, so the findings are complete. Narrowing to
  // the wanted kinds happens later, in Difference.
  SchemaFromDataClass(expected.get(), AllSchemaKinds());
  TVerifier(out.get(), expected.get(), found).Run();
  if (fDataClass->IsDocumentClass()) {
    bool inherited = false;
    // Walks up the whole line of base classes, not just the nearest one. If document class B
    // descends from document class A, verifying B skips the $V and $F tables, and verifying A
    // checks them.
    for (RefPtr<IDataClass> b = fDataClass->GetBaseClass(); b && !inherited; b = b->GetBaseClass())
      inherited = b->IsDocumentClass();
    if (!inherited)
      for (const char* suffix : {"$V", "$F"})
        if (!fTables->Find(n + suffix))
          out->Add(n + suffix, mdvMissingVersionTable, Format("Expected table %s is missing", {Variant(n + suffix)}),
                   nullptr);
  }
  if (fDataClass->IsMonitoredUserAccess()) {
    // The access table bears the root class's name, so classes under one root look for the same
    // table: with root DOC the name is DOC$A, while a class N without a root looks for N$A.
    RefPtr<IDataClass> root = fDataClass->GetRootClass();
    const std::string access = (root ? root->GetName() : n) + "$A";
    if (!fTables->Find(access))
      out->Add(access, mdvMissingAccessTable, Format("Expected table %s is missing", {Variant(access)}), nullptr);
  }
  return out;
}

// A finding's object, or, for a finding read from text, the part of that name in the
// expected table.
namespace {

// Bare pointers: the objects are kept alive by the finding or by the expected table, one of which
// must outlast this. All three null means that there is nothing to change.
struct TFindingObject {
  TSchemaField* Field = nullptr;
  TSchemaIndex* Index = nullptr;
  TSchemaConstraint* Constraint = nullptr;
};

TFindingObject Rebuild(ISchemaVerify* finding, TSchemaTable* expected) {
  TFindingObject o;
  o.Field = dynamic_cast<TSchemaField*>(finding->Field().get());
  o.Index = dynamic_cast<TSchemaIndex*>(finding->Index().get());
  o.Constraint = dynamic_cast<TSchemaConstraint*>(finding->Constraint().get());
  // An object brought by the finding itself is used as it is; the lookup below serves findings
  // read from text.
  if (o.Field || o.Index || o.Constraint || !expected) return o;
  const std::string name = finding->Name();
  // A redundant column is absent from the expected table by its nature, so when such a finding was
  // read from text the lookup gives null and Difference skips it.
  switch (finding->Kind()) {
    case mdvMissingField:
    case mdvRedundantField:
    case mdvCompatibleFieldType:
    case mdvMismatchedFieldType:
    case mdvMismatchedFieldMust:
      o.Field = expected->FieldByName(name);
      break;
    case mdvMissingIndex:
    case mdvRedundantIndex:
    case mdvMismatchedIndex:
      // The name has to serve here although verification pairs indices by key, because the text of
      // a finding holds no separate key.
      for (int32_t i = 0; i < expected->IndexList()->Count() && !o.Index; ++i)
        if (AsciiSameText(expected->IndexList()->Get(i)->Name(), name)) o.Index = expected->IndexList()->Get(i);
      break;
    case mdvMissingConstraint:
    case mdvRedundantConstraint:
    case mdvMismatchedConstraint:
      for (int32_t i = 0; i < expected->ConstraintList()->Count() && !o.Constraint; ++i)
        if (AsciiSameText(expected->ConstraintList()->Get(i)->Name(), name))
          o.Constraint = expected->ConstraintList()->Get(i);
      break;
    default:
      break;
  }
  return o;
}

}  // namespace

RefPtr<ISchema> TSchema::Difference(ISchemaVerifies* verifies, TSchemaKinds kindsToVerify,
                                    bool ignoreCompatibleMismatch) {
  // Findings are turned into entries of the create, alter and drop lists of this same schema, and
  // the schema is returned so that the caller can go on with it.
  RefPtr<ISchema> self(this);
  if (!verifies || verifies->Count() == 0) return self;
  RequireDataClass();
  const std::string n = fDataClass->GetName();
  RefPtr<TSchemaTable> expected;  // made when a finding carries no object
  for (int32_t i = 0; i < verifies->Count(); ++i) {
    RefPtr<ISchemaVerify> finding = verifies->ByIndex(i);
    const TSchemaVerifyError kind = finding->Kind();
    if (kind == mdvMissingTable) {
      // A missing table is taken whole from the data class. The wanted kinds are passed along
      // because the filter further down is not reached.
      SchemaFromDataClass(fTablesCreate->Add(), kindsToVerify);
      continue;
    }
    if (kind == mdvNone || kind == mdvMissingVersionTable || kind == mdvMissingAccessTable) continue;
    if (kind == mdvCompatibleFieldType && ignoreCompatibleMismatch) continue;
    // These ranges rest on the order in which TSchemaVerifyError declares its values: column kinds
    // must stay next to one another, and index kinds likewise. Whatever falls outside both is
    // filtered as a constraint, so a new kind has to be placed with care.
    const bool column = kind >= mdvMissingField && kind <= mdvMismatchedFieldMust;
    const bool index = kind >= mdvMissingIndex && kind <= mdvMismatchedIndex;
    if ((column && !kindsToVerify.Contains(sdkTable)) || (index && !kindsToVerify.Contains(sdkIndices)) ||
        (!column && !index && !kindsToVerify.Contains(sdkConstraints)))
      continue;
    // Made at most once for the call and then shared by the later findings that lack an object.
    if (!finding->Field() && !finding->Index() && !finding->Constraint() && !expected) {
      expected = RefPtr<TSchemaTable>(New<TSchemaTable>(this));
      SchemaFromDataClass(expected.get(), AllSchemaKinds());
    }
    const TFindingObject o = Rebuild(finding.get(), expected.get());
    if (!o.Field && !o.Index && !o.Constraint) {
      Log().LogInfo("Schema difference of %s: the finding %s names nothing of the expected table and is skipped",
                    {Variant(n), Variant(finding->Name())});
      continue;
    }
    // A mismatched index or constraint sets both flags and is dropped and made anew. A missing
    // index sets only alter, a redundant column only drop.
    const bool drop = kind == mdvRedundantField || kind == mdvRedundantIndex || kind == mdvMismatchedIndex ||
                      kind == mdvRedundantConstraint || kind == mdvMismatchedConstraint;
    // A column of another type is altered in place: dropping it would lose its data.
    const bool alter = kind != mdvRedundantField && kind != mdvRedundantIndex && kind != mdvRedundantConstraint;
    // Drop comes before alter; a null entry stands for a list that this finding does not touch.
    for (TSchemaTables* list : {drop ? fTablesDrop.get() : nullptr, alter ? fTablesAlter.get() : nullptr}) {
      if (!list) continue;
      auto* table = dynamic_cast<TSchemaTable*>(list->Add(n).get());
      if (o.Field) table->AppendField(o.Field);
      else if (o.Index) table->AppendIndex(o.Index);
      else table->AppendConstraint(o.Constraint);
    }
  }
  return self;
}

}  // namespace velmoran
