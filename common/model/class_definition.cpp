/*
 * Holds the model of a data class and moves it to and from text. TClassDefinition owns a field
 * list, an index list and an SQL block, passes itself to them as parent, and on a rename outside a
 * load also renames matching indices. TDataClassPersistence embeds one definition and reads or
 * writes it with its own header values as XML; TClassMetadatas does the same for a list in JSON.
 * The static property tables tell the serializer which getter and setter belong to a name, so the
 * side effects of a setter also count during a load.
 */
#include "common/model/class_definition.h"

#include "common/model/lookup_definition.h"
#include "common/serialization/serialization_helpers.h"
#include "platform/ascii_text.h"

namespace velmoran {

// ---- TClassDefinitionSQLs ---------------------------------------------------------------------

TClassDefinitionSQLs::TClassDefinitionSQLs(TObject* owner)
    : TOrvPersistent(owner),
      fInsert(std::make_unique<TStringList>()),
      fUpdate(std::make_unique<TStringList>()),
      fDelete(std::make_unique<TStringList>()) {}

TClassDefinitionSQLs::~TClassDefinitionSQLs() = default;

// The table is a function-local static, built once on the first call and linked to the table of
// TOrvPersistent. Insert, Update and Delete are listed with a getter alone, so there is no setter
// through which the list objects could be replaced.
const TPropertyTable& TClassDefinitionSQLs::PropertyTable() {
  static const TPropertyTable table(&TOrvPersistent::PropertyTable(), {
      Property<&TClassDefinitionSQLs::fSelect, &TClassDefinitionSQLs::SetSelect>("Select"),
      Property<&TClassDefinitionSQLs::GetInsert>("Insert"),
      Property<&TClassDefinitionSQLs::GetUpdate>("Update"),
      Property<&TClassDefinitionSQLs::GetDelete>("Delete"),
  });
  return table;
}

void TClassDefinitionSQLs::Assign(TPersistent* source) {
  auto* src = dynamic_cast<TClassDefinitionSQLs*>(source);
  // A null source or one of another type leaves the object as it was. The lists below are copied
  // by content, so pointers got earlier from GetInsert, GetUpdate or GetDelete stay valid.
  if (!src || src == this) return;
  fSelect = src->fSelect;
  fInsert->Assign(src->fInsert.get());
  fUpdate->Assign(src->fUpdate.get());
  fDelete->Assign(src->fDelete.get());
}

void TClassDefinitionSQLs::Clear() {
  fSelect.clear();
  fInsert->Clear();
  fUpdate->Clear();
  fDelete->Clear();
}

// ---- TClassDefinition -------------------------------------------------------------------------

TClassDefinition::TClassDefinition(TObject* owner)
    : TOrvPersistent(owner),
      fFields(std::make_unique<TClassFields>(static_cast<TObject*>(this))),
      fIndices(std::make_unique<TClassIndices>(static_cast<TObject*>(this))),
      fSQL(std::make_unique<TClassDefinitionSQLs>(static_cast<TObject*>(this))),
      fRights(New<TRightInfos>()),
      fRightsAdditional(New<TRightInfos>()) {}

TClassDefinition::~TClassDefinition() {
  // The three children were given this object as parent, so they are freed here, while its other
  // members still exist. Left to the member destructors, they would go after the strings and
  // rights tables declared behind them.
  MarkDestroying();
  fSQL.reset();
  fIndices.reset();
  fFields.reset();
}

// The name goes through SetName, which is why its loading check matters: without it, reading a
// definition could rename indices.
const TPropertyTable& TClassDefinition::PropertyTable() {
  static const TPropertyTable table(&TOrvPersistent::PropertyTable(), {
      Property<&TClassDefinition::fCategory, &TClassDefinition::SetCategory>("category"),
      Property<&TClassDefinition::fName, &TClassDefinition::SetName>("name"),
      Property<&TClassDefinition::fJavaScriptName, &TClassDefinition::SetJavaScriptName>("jsName"),
      Property<&TClassDefinition::Fields>("fields"),
      Property<&TClassDefinition::Indices>("indices"),
      Property<&TClassDefinition::SQL>("sql"),
      Property<&TClassDefinition::fAccessMonitoringPeriod, &TClassDefinition::SetAccessMonitoringPeriod>(
          "accessMonitoringPeriod")
          .Default(0),
      Property<&TClassDefinition::Rights>("rights"),
      Property<&TClassDefinition::RightsAdditional>("rightsAdditional"),
      Property<&TClassDefinition::fEditorApp, &TClassDefinition::SetEditorApp>("editorApp"),
      Property<&TClassDefinition::fSearchApp, &TClassDefinition::SetSearchApp>("searchApp"),
      Property<&TClassDefinition::fLogClass, &TClassDefinition::SetLogClass>("logClass"),
  });
  return table;
}

void TClassDefinition::Assign(TPersistent* source) {
  auto* src = dynamic_cast<TClassDefinition*>(source);
  if (!src || src == this) return;
  // The name bypasses SetName. The matching data class of the fields arrives with fFields->Assign,
  // which copies it from the source list.
  fName = src->fName;
  fCategory = src->fCategory;
  fJavaScriptName = src->fJavaScriptName;
  fFields->Assign(src->fFields.get());
  fIndices->Assign(src->fIndices.get());
  fSQL->Assign(src->fSQL.get());
  fRights->Assign(src->fRights.get());
  fRightsAdditional->Assign(src->fRightsAdditional.get());
  fAccessMonitoringPeriod = src->fAccessMonitoringPeriod;
  fEditorApp = src->fEditorApp;
  fSearchApp = src->fSearchApp;
  fLogClass = src->fLogClass;
  fIsModified = src->fIsModified;
}

void TClassDefinition::Clear() {
  // Emptying fName directly leaves the index names and the data class held by the field list as
  // they are.
  fName.clear();
  fCategory.clear();
  fAccessMonitoringPeriod = 0;
  fSQL->Clear();
}

namespace {

std::string WithoutSysPrefix(std::string name) {
  // The search resumes at the place of the cut, so repeated prefixes all go: "SYS$DATA" becomes
  // "DATA". The match is case-sensitive.
  for (size_t at = name.find("SYS$"); at != std::string::npos; at = name.find("SYS$", at)) name.erase(at, 4);
  return name;
}

// Lower-casing ASCII letters keeps the length, so the position found in the lowered copy also fits
// the original text. The result is npos when the part does not occur.
size_t FindText(const std::string& text, const std::string& part) {
  const std::string lowerText = AsciiLowerCase(text);
  return lowerText.find(AsciiLowerCase(part));
}

}  // namespace

void TClassDefinition::SetName(const std::string& value) {
  if (value == fName) return;
  if (!IsLoading()) {
    // The old prefix leaves every "SYS$" out of the old name; the new one takes the new
    // name as it is.
    const std::string oldPrefix = "IX_" + WithoutSysPrefix(fName) + "_";
    // Renaming "Doc" to "Order" looks for "IX_Doc_" and turns "ix_doc_DATE" into "IX_Order_DATE".
    // The prefix may stand anywhere in the index name, and only its first occurrence is replaced.
    const std::string newPrefix = "IX_" + value + "_";
    for (TClassIndex* index : *fIndices) {
      std::string name = index->GetName();
      const size_t at = FindText(name, oldPrefix);
      if (at == std::string::npos) continue;
      name.replace(at, oldPrefix.size(), newPrefix);
      index->SetName(name);
    }
  }
  // The old name must survive until the indices are done, because the old prefix is built from it.
  fName = value;
  fFields->SetDataClass(value);
}

std::vector<TDataClassDependence> TClassDefinition::Dependences() const {
  std::vector<TDataClassDependence> result;
  for (TClassField* field : *fFields) {
    if (!field->IsLookup()) continue;
    // For a lookup field GetLookUp makes a missing definition on the spot, so the pointer is not
    // null here, though the call may add an empty definition to the field.
    TClassFieldLookupDefinition* lookUp = field->GetLookUp();
    TDataClassDependence dependence;
    // Only the exact text "master" gives a master-detail dependency; other lookup types count as
    // plain lookups.
    dependence.Type = lookUp->GetType() == "master" ? TDataClassTypes::DependencyType::MasterDetailDependency
                                                    : TDataClassTypes::DependencyType::LookupDependency;
    dependence.SrcField = field->GetName();
    dependence.RefClass = lookUp->GetDataClass();
    dependence.RefField = lookUp->GetKeyField();
    result.push_back(std::move(dependence));
  }
  return result;
}

// ---- TDataClassPersistence --------------------------------------------------------------------

TDataClassPersistence::TDataClassPersistence() : fDefinition(std::make_unique<TClassDefinition>(this)) {}
TDataClassPersistence::~TDataClassPersistence() = default;

const TPropertyTable& TDataClassPersistence::PropertyTable() {
  using P = TDataClassPersistence;
  // The flags default to 0 except isValid, whose default is 1. With soIgnoreDefaults a true
  // isValid is therefore left out of the text and a false one is written.
  static const TPropertyTable table(nullptr, {
      Property<&P::fCategory>("category"),
      Property<&P::fName>("name"),
      Property<&P::fJSName>("jsName"),
      Property<&P::fBase>("base"),
      Property<&P::fLabel>("label"),
      Property<&P::fDescription>("description"),
      Property<&P::Definition>("definition"),
      Property<&P::fIcon>("icon"),
      Property<&P::fHasFiles>("hasFiles").Default(0),
      Property<&P::fHasSecurity>("hasSecurity").Default(0),
      Property<&P::fHasRecordIntegrity>("hasRecordIntegrity").Default(0),
      Property<&P::fHasFileIntegrity>("hasFileIntegrity").Default(0),
      Property<&P::fHasDetails>("hasDetails").Default(0),
      Property<&P::fIsMonitorUserAccess>("isMonitorUserAccess").Default(0),
      Property<&P::fIsCustomClass>("isCustomClass").Default(0),
      Property<&P::fIsMemoryClass>("isMemoryClass").Default(0),
      Property<&P::fIsCompressFiles>("isCompressFiles").Default(0),
      Property<&P::fIsEncryptFiles>("isEncryptFiles").Default(0),
      Property<&P::fIsLogChanges>("isLogChanges").Default(0),
      Property<&P::fIsForDeletition>("isForDeletition").Default(0),
      Property<&P::fIsDontCheckSQL>("isDontCheckSQL").Default(0),
      Property<&P::fIsUseRecycleBin>("isUseRecycleBin").Default(0),
      Property<&P::fIsValid>("isValid").Default(1),
  });
  return table;
}

void TDataClassPersistence::FromString(std::string_view text) {
  // The definition reads as in a load of its own: renames and lookup resets stay off.
  fDefinition->SetLoading(true);
  try {
    StringToObject(text, this, soPreferText | soXML);
  } catch (...) {
    // The loading state has to end on failure too; otherwise later calls of SetName would skip the
    // index renames. The exception goes on to the caller, and values read before it remain set.
    fDefinition->SetLoading(false);
    throw;
  }
  fDefinition->SetLoading(false);
}

std::string TDataClassPersistence::ToString() {
  return ObjectToString(this, soPreferText | soIgnoreDefaults | soIgnoreEmptyValues | soXML);
}

// ---- TClassMetadata(s) ------------------------------------------------------------------------

const TPropertyTable& TClassMetadata::PropertyTable() {
  static const TPropertyTable table(nullptr, {
      Property<&TClassMetadata::_id>("id"),
      Property<&TClassMetadata::_definition>("definition"),
      Property<&TClassMetadata::_layout>("layout"),
      Property<&TClassMetadata::_script>("script"),
  });
  return table;
}

void TClassMetadatas::FromString(std::string_view text) {
  // The old entries are gone even if the read then fails. The list owns its entries, so pointers
  // got earlier from Add or Get must not be used after this.
  Clear();
  StringToObject(text, this, soPreferText | soJSON);
}

std::string TClassMetadatas::ToString() {
  return ObjectToString(this, soPreferText | soIgnoreDefaults | soIgnoreEmptyValues | soJSON);
}

}  // namespace velmoran
