/*
 * Models the fields of a data class: names, types, sizes, lookups, checks and permitted search
 * operators. A TClassFields list holds TClassField items, and a lookup field owns a definition
 * with a TClassFields list of its own, so fields form a tree; parent, level and source are found
 * by walking up it. NormalizeFields flattens that tree into one list with joined names. Setters
 * adjust dependent values, while Assign and the long Add write members directly to avoid this.
 * Lists may be reference counted, which decides how they are freed.
 */
#include "common/model/class_fields.h"

#include <cctype>

#include "common/base/base_error.h"
#include "common/base/string_helpers.h"
#include "common/model/lookup_definition.h"
#include "platform/ascii_text.h"
#include "platform/exception.h"

namespace velmoran {

namespace {

using Kind = TDataClassField::Kind;

// Written is the text produced for a type; AlsoRead is a second accepted spelling, or null. A
// boolean field is written as "Bool" but may also be read from "Boolean".
struct TTypeName {
  TFieldDataType Type;
  const char* Written;
  const char* AlsoRead;
};

constexpr TTypeName kTypeNames[] = {
    {dtSpec, "", nullptr},           {dtBoolean, "Bool", "Boolean"}, {dtInteger, "Int", "Integer"},
    {dtLargeint, "LargeInt", nullptr}, {dtNumeric, "Numeric", nullptr}, {dtCurrency, "Currency", nullptr},
    {dtFloat, "Float", nullptr},     {dtDouble, "Double", nullptr},  {dtFMTBcd, "FMTBcd", nullptr},
    {dtDate, "Date", nullptr},       {dtTime, "Time", nullptr},      {dtDateTime, "DateTime", nullptr},
    {dtFixString, "FixString", nullptr}, {dtVarString, "VarString", nullptr},
    {dtPassword, "Password", nullptr}, {dtHyperLink, "HyperLink", nullptr}, {dtMemo, "Memo", nullptr},
    {dtRichText, "RichText", nullptr}, {dtBlob, "Blob", nullptr},   {dtImage, "Image", nullptr},
    {dtObject, "Object", nullptr},
};

// Compared without regard to letter case. CalcDefaultFieldAttributes gives a field with one of
// these names the system attribute.
const char* const kSystemFieldNames[] = {"ID",    "CLS",   "OUSR",  "CUSR",   "MUSR",   "CDAT",   "MDAT",
                                         "STATUS", "RHASH", "VER",   "VERC",   "VERD",   "WVER",   "WVERC",
                                         "WVERD", "MAJOR", "MINOR", "ACSUSR", "ACSDAT", "ACSSTAT"};

bool IsOneOf(const std::string& name, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (AsciiSameText(name, n)) return true;
  return false;
}

// The members of a set text: each member whose word occurs anywhere in the text (with
// case), so "[search,attribute]" and "searchable" both hold "search".
template <class E, size_t N>
TSet<E> SetFromWords(const std::string& text, const char* const (&words)[N]) {
  // The position of a word is taken as the enum value, so each word array must follow the order of
  // its enum.
  TSet<E> result;
  for (size_t k = 0; k < N; ++k)
    if (text.find(words[k]) != std::string::npos) result.Include(static_cast<E>(k));
  return result;
}

template <class E, size_t N>
std::string SetToWords(TSet<E> set, const char* const (&words)[N]) {
  std::string text = "[";
  for (size_t k = 0; k < N; ++k) {
    if (!set.Contains(static_cast<E>(k))) continue;
    // A length above 1 means a word already follows the bracket, so a comma is due. Search and
    // attribute give "[search,attribute]"; an empty set gives "[]".
    if (text.size() > 1) text += ',';
    text += words[k];
  }
  return text + "]";
}

const char* const kVisibilityWords[] = {"search", "result", "attribute"};
const char* const kAttributeWords[] = {"system", "value", "access"};

// Both ends are included. The result depends on the declaration order of TConditionOperator, so an
// operator inserted between the two ends joins the range.
TConditionOperators OperatorRange(TConditionOperator first, TConditionOperator last) {
  TConditionOperators ops;
  for (int o = first; o <= last; ++o) ops.Include(static_cast<TConditionOperator>(o));
  return ops;
}

// These predicates decide whether a property is stored. They cast without a check and so fit only
// the property table of TClassField.
bool NotLookupChild(TObject* o) { return !static_cast<TClassField*>(o)->IsLookupChild(); }
bool SupportsFormatting(TObject* o) { return static_cast<TClassField*>(o)->GetSupportsFormatting(); }
bool HoldsStaticLookUp(TObject* o) { return static_cast<TClassField*>(o)->IsStaticLookup(); }
bool HoldsLookUp(TObject* o) { return static_cast<TClassField*>(o)->IsLookup(); }

}  // namespace

std::string ClassFieldTypeName(TFieldDataType type) {
  for (const TTypeName& t : kTypeNames)
    if (t.Type == type) return t.Written;
  // A type without a table entry yields empty text, not an error.
  return std::string();
}

// On failure the output argument keeps the value the caller gave it. Both spellings are matched
// without regard to letter case.
bool ClassFieldTypeFromName(const std::string& name, TFieldDataType& type) {
  for (const TTypeName& t : kTypeNames) {
    if (AsciiSameText(name, t.Written) || (t.AlsoRead && AsciiSameText(name, t.AlsoRead))) {
      type = t.Type;
      return true;
    }
  }
  return false;
}

bool IsSystemFieldName(const std::string& name) {
  for (const char* n : kSystemFieldNames)
    if (AsciiSameText(name, n)) return true;
  return false;
}

// ---- TClassField ------------------------------------------------------------------------------

TClassField::TClassField(TCollection* collection) : TOrvCollectionItem(collection) {}
TClassField::TClassField(TObject* parent) : TOrvCollectionItem(parent) {}
TClassField::~TClassField() = default;

const TPropertyTable& TClassField::PropertyTable() {
  // Several setters depend on earlier ones, and the table lists them in a fitting order. Kind
  // precedes lookUp because SetKind clears an existing lookup definition and GetLookUp makes one
  // only for a lookup. Type precedes size, scale and defaultValue because SetDataType resets the
  // default, gives numerics their own size and scale, and decides whether SetSize keeps a length.
  static const TPropertyTable table(nullptr, {
      Property<&TClassField::GetSource, &TClassField::SetSource>("source"),
      Property<&TClassField::fName, &TClassField::SetName>("name"),
      Property<&TClassField::fJavaScriptName, &TClassField::SetJavaScriptName>("jsName")
          .Stored([](TObject* o) { return !static_cast<TClassField*>(o)->fJavaScriptName.empty(); }),
      Property<&TClassField::fLabel, &TClassField::SetLabel>("label"),
      Property<&TClassField::fKind, &TClassField::SetKind>("kind").Default(0),
      Property<&TClassField::GetTypeName, &TClassField::SetTypeName>("type"),
      Property<&TClassField::GetScale, &TClassField::SetScale>("scale").Default(0),
      Property<&TClassField::GetSize, &TClassField::SetSize>("size").Default(0),
      Property<&TClassField::fMust, &TClassField::SetMust>("must").Default(0).Stored(NotLookupChild),
      Property<&TClassField::fUnique, &TClassField::SetUnique>("unique").Default(0).Stored(NotLookupChild),
      Property<&TClassField::fReadOnly, &TClassField::SetReadOnly>("readOnly").Default(0),
      Property<&TClassField::fDefaultValue, &TClassField::SetDefaultValue>("defaultValue").Stored(NotLookupChild),
      Property<&TClassField::fCaptionField, &TClassField::SetCaptionField>("captionField")
          .Default(0)
          .Stored(NotLookupChild),
      Property<&TClassField::fDisplayWidth, &TClassField::SetDisplayWidth>("displayWidth"),
      Property<&TClassField::fDisplayHeight, &TClassField::SetDisplayHeight>("displayHeight"),
      Property<&TClassField::fFormatEdit, &TClassField::SetFormatEdit>("formatEdit").Stored(SupportsFormatting),
      Property<&TClassField::fFormatDisplay, &TClassField::SetFormatDisplay>("formatDisplay")
          .Stored(SupportsFormatting),
      Property<&TClassField::fGeneratorName, &TClassField::SetGeneratorName>("generator").Stored(NotLookupChild),
      Property<&TClassField::GetVisibility, &TClassField::SetVisibility>("visibility").Stored(NotLookupChild),
      Property<&TClassField::GetAttributes, &TClassField::SetAttributes>("attributes").Stored(NotLookupChild),
      Property<&TClassField::fDescription, &TClassField::SetDescription>("description").Stored(NotLookupChild),
      Property<&TClassField::fHint, &TClassField::SetHint>("hint").Stored(NotLookupChild),
      Property<&TClassField::GetStaticLookUp>("staticLookUp").Stored(HoldsStaticLookUp),
      Property<&TClassField::GetLookUp>("lookUp").Stored(HoldsLookUp),
      Property<&TClassField::fOverridden, &TClassField::SetOverridden>("overridden")
          .Default(0)
          .Stored(NotLookupChild),
  });
  return table;
}

void TClassField::Assign(TPersistent* source) {
  auto* src = dynamic_cast<TClassField*>(source);
  if (!src || src == this) return;
  // Members are written directly: SetDataType would drop the default value, SetKind would clear
  // the lookup, and SetName would add attributes.
  fName = src->fName;
  fJavaScriptName = src->GetJavaScriptName();
  fJavaScriptPath = src->fJavaScriptPath;
  // The level is copied as computed, so a field copied out of a lookup keeps its depth even when
  // its new list has no parent field.
  fLevel = src->GetLevel();
  fSource = src->fSource;
  fAttributes = src->fAttributes;
  fLabel = src->fLabel;
  fHint = src->fHint;
  fCaptionField = src->fCaptionField;
  fDisplayWidth = src->fDisplayWidth;
  fDisplayHeight = src->fDisplayHeight;
  fDataType = src->fDataType;
  fKind = src->fKind;
  // GetSize gives 0 for types without a length, so a leftover size in the source is not carried
  // over.
  fSize = src->GetSize();
  fScale = src->fScale;
  fMust = src->fMust;
  fUnique = src->fUnique;
  fDefaultValue = src->fDefaultValue;
  fVisibility = src->fVisibility;
  fDescription = src->fDescription;
  fGeneratorName = src->fGeneratorName;
  fFormatEdit = src->fFormatEdit;
  fFormatDisplay = src->fFormatDisplay;
  // This relies on fKind being copied already, because GetLookUp makes a definition only for a
  // lookup field. The definition is copied by content, so the two fields never share one.
  if (src->IsLookup() && src->fLookUp) {
    GetLookUp()->Assign(src->fLookUp.get());
  } else if (src->IsLookup()) {
    GetLookUp();
  } else {
    fLookUp.reset();
  }
  if (src->IsStaticLookup() && src->fStaticLookUp) {
    GetStaticLookUp()->Assign(src->fStaticLookUp.get());
  } else if (src->IsStaticLookup()) {
    GetStaticLookUp();
  } else {
    fStaticLookUp.reset();
  }
  fIsReference = src->fIsReference;
  fOverridden = src->fOverridden;
}

// A lookup field whose definition is not made yet answers as a new definition would.
bool TClassField::IsLookupByReference() const { return IsLookup() && (!fLookUp || fLookUp->GetByReference()); }
// A lookup without a definition is not counted here, since it already answers as by reference; a
// lookup field thus satisfies exactly one of the two tests.
bool TClassField::IsLookupNotByReference() const { return IsLookup() && fLookUp && !fLookUp->GetByReference(); }
// Without a definition the type is taken as "search".
bool TClassField::IsLookupOfType(const char* type) const {
  return IsLookup() && (fLookUp ? fLookUp->GetType() : std::string("search")) == type;
}
bool TClassField::IsDataLink() const { return IsLookup() && fLookUp && fLookUp->GetDataClass() == "SYS$DATA"; }

bool TClassField::IsBlob() const {
  return fDataType == dtMemo || fDataType == dtRichText || fDataType == dtBlob || fDataType == dtImage;
}

// The definition is made on first use with this field as parent, the link GetParentField follows
// back up. The field owns the result. It is null for a field that is no lookup and has never had a
// definition; one made earlier is still returned after a change of kind.
TClassFieldLookupDefinition* TClassField::GetLookUp() {
  if (!fLookUp && IsLookup()) fLookUp = std::make_unique<TClassFieldLookupDefinition>(this);
  return fLookUp.get();
}

TClassFieldStaticLookupDefinition* TClassField::GetStaticLookUp() {
  if (!fStaticLookUp && IsStaticLookup()) fStaticLookUp = std::make_unique<TClassFieldStaticLookupDefinition>(this);
  return fStaticLookUp.get();
}

// Climbs from the item to its list, from the list to the lookup definition that holds it, and from
// there to the field. A top-level field fails at one of these steps and gets null.
TClassField* TClassField::GetParentField() const {
  auto* list = dynamic_cast<TClassFields*>(Collection());
  if (!list) return nullptr;
  auto* definition = dynamic_cast<TClassFieldLookupDefinition*>(list->Parent());
  if (!definition) return nullptr;
  return dynamic_cast<TClassField*>(definition->Parent());
}

int32_t TClassField::GetLevel() const {
  // A level of 0 or more was set or copied and wins. Otherwise it is counted upwards: a top-level
  // field is 0, a field inside its lookup 1, one nested in that 2.
  if (fLevel >= 0) return fLevel;
  if (TClassField* parent = GetParentField()) return parent->GetLevel() + 1;
  return 0;
}

std::string TClassField::DataClass() const {
  auto* list = dynamic_cast<TClassFields*>(Collection());
  return list ? list->GetDataClass() : std::string();
}

// A field without a source of its own answers with the data class of its list, so the answer can
// change when it is copied into another list.
std::string TClassField::GetSource() const { return fSource.empty() ? DataClass() : fSource; }

void TClassField::SetName(const std::string& value) {
  if (value == fName) return;
  fName = value;
  // During a load the attributes are left to the attributes property. Otherwise defaults are only
  // added: a field renamed from "ID" to "CODE" keeps its system attribute.
  if (!IsLoading()) CalcDefaultFieldAttributes();
}

void TClassField::SetKind(TDataClassField::Kind kind) {
  if (kind == fKind) return;
  fKind = kind;
  // The definition is cleared, not freed, so pointers from GetLookUp stay valid. This happens on
  // every real change of kind, including a change to lookup.
  if (fLookUp) fLookUp->Clear();
  // A calculated field cannot be mandatory or unique, nor carry a default value.
  if (kind == Kind::Calculated) {
    fMust = false;
    fUnique = false;
    fDefaultValue = Variant();
  }
}

void TClassField::SetDataType(TFieldDataType type) {
  if (type == fDataType) return;
  fDataType = type;
  // The default belonged to the old type. It is lost on every real change of type, so a new
  // default must be set after the type.
  fDefaultValue = Variant();
  // Numeric starts at 18 digits with scale 4, which passes Verify. Other types keep the stored
  // size and scale.
  if (type == dtNumeric) {
    fSize = 18;
    fScale = 4;
  }
}

// An unknown name raises an assertion before the field's type is touched.
void TClassField::SetTypeName(const std::string& name) {
  TFieldDataType type = dtSpec;
  if (!ClassFieldTypeFromName(name, type))
    RaiseAssertion("Add Field type to TClassField.SetTypeName method!", __FILE__, __LINE__);
  SetDataType(type);
}

int32_t TClassField::GetSize() const {
  constexpr uint32_t kNoLength = 0xB020D;  // dtSpec, dtInteger, dtLargeint, dtDate, dtMemo, dtRichText, dtImage
  // Bit n stands for the type with ordinal n: 0xB020D has bits 0, 2, 3, 9, 16, 17 and 19 set, one
  // for each type named above. Reordering TFieldDataType would need a new mask. The stored size is
  // only hidden, not erased.
  return (kNoLength >> fDataType) & 1u ? 0 : fSize;
}

void TClassField::SetSize(int32_t size) {
  if (size == fSize) return;
  // The type at the time of the call decides: 40 is kept for dtVarString but stored as 0 for
  // dtInteger. Setting the size before the type can therefore lose it.
  const bool hasLength = fDataType == dtNumeric || fDataType == dtFixString || fDataType == dtVarString ||
                         fDataType == dtPassword || fDataType == dtHyperLink;
  fSize = hasLength ? size : 0;
}

bool TClassField::GetSupportsFormatting() const {
  // The range follows the declaration order of TFieldDataType, so a type inserted between its ends
  // would become formattable too.
  return fKind == Kind::Data && fDataType >= dtInteger && fDataType <= dtVarString;
}

std::string TClassField::GetVisibility() const {
  return SetToWords<TDataClassField::VisibilityFlag>(fVisibility, kVisibilityWords);
}

void TClassField::SetVisibility(const std::string& text) {
  fVisibility = SetFromWords<TDataClassField::VisibilityFlag>(text, kVisibilityWords);
}

std::string TClassField::GetAttributes() const {
  // The value attribute alone is the normal case and is written as empty text, which SetAttributes
  // turns back into the same set. An empty set is written as "[]" and stays distinct from it.
  if (fAttributes == TClassFieldAttributes{faValue}) return std::string();
  return SetToWords<TClassFieldAttribute>(fAttributes, kAttributeWords);
}

void TClassField::SetAttributes(const std::string& text) {
  fAttributes = text.empty() ? TClassFieldAttributes{faValue} : SetFromWords<TClassFieldAttribute>(text, kAttributeWords);
}

// Attributes are only added, and the system test must come first because the value test reads it.
// "TITLE" gets value, "CDAT" system, "ID" system and value, "ACSUSR" system and access.
void TClassField::CalcDefaultFieldAttributes() {
  if (IsSystemFieldName(fName)) fAttributes.Include(faSystem);
  if (!fAttributes.Contains(faSystem) || IsOneOf(fName, {"ID", "RHASH"})) fAttributes.Include(faValue);
  if (IsOneOf(fName, {"ACSUSR", "ACSDAT", "ACSSTAT"})) fAttributes.Include(faAccess);
  // Reading fLookUp instead of calling GetLookUp avoids making a definition just to visit its
  // fields.
  if (IsLookup() && fLookUp) fLookUp->GetFields()->CalcDefaultFieldAttributes();
}

void TClassField::Empty() {
  fName.clear();
  fLabel.clear();
  fJavaScriptName.clear();
  fJavaScriptPath.clear();
  fCaptionField = false;
  fDataType = dtSpec;
  // Taken before fKind is reset, since afterwards the field no longer counts as a lookup and its
  // nested fields would be skipped.
  const bool wasLookup = IsLookup();
  fKind = Kind::Data;
  fSize = 0;
  fScale = 0;
  fMust = false;
  fUnique = false;
  fDefaultValue = Variant();
  fVisibility = {};
  fDescription.clear();
  fGeneratorName.clear();
  fOverridden = false;
  if (wasLookup && fLookUp) {
    // Nested fields are emptied in the same way, down through deeper lookups, before the
    // definition itself is cleared.
    for (TClassField* field : *fLookUp->GetFields()) field->Empty();
    fLookUp->Clear();
  }
}

// Throws EClientError at the first broken rule. It is not a pure check: default attributes may be
// added and a missing lookup definition may be made, and both remain even if a later rule fails.
void TClassField::Verify() {
  if (fName.empty()) throw EClientError("Field must have name!");
  CalcDefaultFieldAttributes();
  // The scale must lie between 1 and size - 1: size 18 with scale 4 passes, while scale 0 or size
  // 4 with scale 4 is refused.
  if (fDataType == dtNumeric) {
    if (fSize < 1) throw EClientError("Float fields must have size specified grater than zero!");
    if (fScale < 1) throw EClientError("Float fields must have scale specified grater than zero!");
    if (fScale >= fSize) throw EClientError("Float fields must have size grater then scale!");
  }
  // Only a size below 1 is refused: larger sizes than the message names pass.
  if ((fDataType == dtFixString || fDataType == dtVarString) && fSize < 1)
    throw EClientError("Character fields must have size specified between 1 and 256!");
  // The identifier must be a mandatory fixed string of 32 characters. Unlike the system name
  // lookup, this comparison is case-sensitive.
  if (fName == "ID") {
    if (fDataType != dtFixString) throw EClientError("Data type for document unique identifier can not be changed!");
    if (fSize != 32) throw EClientError("Data size for document unique identifier can not be changed!");
    if (!fMust) throw EClientError("Document unique identifier must be a mandatory field!");
  }
  if (IsLookup()) {
    // GetLookUp cannot return null for a lookup; a definition made just now goes through the same
    // checks for data class and key field.
    TClassFieldLookupDefinition* lookUp = GetLookUp();
    if (lookUp->GetDataClass().empty())
      throw EClientError("Field [" + fName + "] is a lookup, please specify the source data class.");
    if (lookUp->GetKeyField().empty())
      throw EClientError("Field [" + fName + "] is a lookup, please specify the lookup key field.");
    // System lookups may do without display fields. The nested fields are counted here but not
    // verified themselves.
    if (lookUp->GetFields()->Count() == 0 && !IsSystem())
      throw EClientError("Field [" + fName +
                         "] is a lookup, please specify at leas one display field from lookup data class.");
  }
}

TConditionOperators TClassField::GetSupportConditionOperatorsByType(TFieldDataType type) {
  switch (type) {
    case dtBoolean:
      return {coEqual, coNotEqual, coIsNull, coIsNotNull};
    case dtInteger: case dtLargeint: case dtNumeric: case dtCurrency: case dtFloat: case dtDouble:
    case dtTime: {
      TConditionOperators ops = OperatorRange(coEqual, coBetween);
      ops.Include(coLike);
      return ops;
    }
    case dtDate:
    case dtDateTime: {
      // Dates start from the integer operators and gain the relative periods, merged as bit sets.
      // Only date-times also get the two operators relative to the present moment.
      TConditionOperators ops = GetSupportConditionOperatorsByType(dtInteger);
      for (auto o : {OperatorRange(coYesterday, coNextYear), OperatorRange(coLastNDays, coFromToday)})
        ops = TConditionOperators::FromBits(ops.Bits() | o.Bits());
      if (type == dtDateTime) {
        ops.Include(coUntilNow);
        ops.Include(coFromNow);
      }
      return ops;
    }
    case dtFixString:
    case dtVarString: {
      TConditionOperators ops = OperatorRange(coEqual, coIn);
      for (auto o : {coContaining, coLike, coStartsWith, coEndsWith}) ops.Include(o);
      return ops;
    }
    default:
      // Types without a case of their own, such as memo or blob, get the whole range up to
      // coEndsWith.
      return OperatorRange(coEqual, coEndsWith);
  }
}

TConditionOperators TClassField::GetSupportConditionOperators() const {
  switch (fKind) {
    case Kind::LookUp: {
      // A lookup not held by reference is searched by its own data type. One held by reference
      // gets only equality, null and list tests.
      if (!IsLookupByReference()) return GetSupportConditionOperatorsByType(fDataType);
      TConditionOperators ops{coEqual, coNotEqual, coIsNull, coIsNotNull, coIn};
      // A lookup without a definition also counts as by reference, so fLookUp can be null here.
      const std::string lookedUp = fLookUp ? fLookUp->GetDataClass() : std::string();
      if (IsOneOf(lookedUp, {"SYS$GRANTEE", "SYS$DSGRANTEE"})) ops.Include(coLoggedUser);
      return ops;
    }
    case Kind::Calculated:
      // Calculated values are not stored, so the server cannot search them.
      return {};
    default:
      return GetSupportConditionOperatorsByType(fDataType);
  }
}

// ---- TClassFields -----------------------------------------------------------------------------

TClassFields::TClassFields() : TOrvCollection<TClassField>(nullptr) {}
TClassFields::TClassFields(const std::string& dataClass, bool countReference)
    : TOrvCollection<TClassField>(nullptr), fCountReference(countReference), fDataClass(dataClass) {}
TClassFields::TClassFields(TObject* parent) : TOrvCollection<TClassField>(parent) {}
TClassFields::~TClassFields() = default;

TClassField* TClassFields::Add(const std::string& AName, const std::string& AJSName, const std::string& ALabel,
                               TDataClassField::Kind AKind, TFieldDataType ADataType, const Variant& ADefaultValue,
                               int32_t ASize, int32_t AScale, bool AMust, bool AUnique, int32_t APosition,
                               TDataClassField::Visibility AVisibility, const std::string& ADescription,
                               bool ACaptionField, const std::string& ASource, bool AOverridden) {
  // The members are set directly, so no setter alters a value given here and no default attributes
  // are worked out.
  TClassField* field = Add();
  field->fName = AName;
  field->fJavaScriptName = AJSName;
  field->fLabel = ALabel;
  field->fKind = AKind;
  field->fDataType = ADataType;
  field->fDefaultValue = ADefaultValue;
  field->fSize = ASize;
  field->fScale = AScale;
  field->fMust = AMust;
  field->fUnique = AUnique;
  field->fVisibility = AVisibility;
  field->fDescription = ADescription;
  field->fCaptionField = ACaptionField;
  field->fSource = ASource;
  field->fOverridden = AOverridden;
  // The new field sits at the end and moves forward by swaps with its neighbour, which keeps the
  // order of the others. With five fields and position 1 the swaps are 4-3, 3-2 and 2-1. A
  // position outside the list leaves it at the end.
  if (APosition >= 0 && APosition < Count())
    for (int32_t i = Count() - 1; i > APosition; --i) Exchange(i, i - 1);
  return field;
}

// The list stores a copy, so the caller keeps AField. A null argument still adds a field, with its
// initial values.
TClassField* TClassFields::Add(TClassField* AField) {
  TClassField* field = Add();
  field->Assign(AField);
  return field;
}

void TClassFields::Assign(TPersistent* source) {
  auto* src = dynamic_cast<TClassFields*>(source);
  // Needed before Clear, which would otherwise empty the source as well.
  if (src == this) return;
  if (!src) {
    TOrvCollection<TClassField>::Assign(source);
    return;
  }
  BeginUpdate();
  Clear();
  // Each item is copied into a new field, so pointers to the old fields of this list end with the
  // Clear above. Whether the list is reference counted is not copied.
  for (TClassField* field : *src) Add()->Assign(field);
  EndUpdate();
  fDataClass = src->fDataClass;
}

void TClassFields::Delete(const std::string& name) {
  const int32_t index = IndexOfName(name);
  // The qualified call reaches the deletion by index. An unknown name is ignored, and of several
  // equal names only the first goes.
  if (index >= 0) TCollection::Delete(index);
}

int32_t TClassFields::IndexOfName(const std::string& name) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (AsciiSameText(Get(i)->fName, name)) return i;
  return -1;
}

int32_t TClassFields::IndexOfFullName(const std::string& fullName) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (AsciiSameText(Get(i)->FullName(), fullName)) return i;
  return -1;
}

// Script names are compared with case, unlike the two searches above. The first match wins, and -1
// means none.
int32_t TClassFields::IndexOfJsName(const std::string& jsName) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (Get(i)->GetJavaScriptName() == jsName) return i;
  return -1;
}

int32_t TClassFields::IndexOfCaptionField() const {
  for (int32_t i = 0; i < Count(); ++i)
    if (Get(i)->fCaptionField) return i;
  return -1;
}

namespace {
// Turns the "not found" index into null, so callers of the By... methods must test the result.
TClassField* FieldAt(const TClassFields* list, int32_t index) { return index < 0 ? nullptr : list->Get(index); }
}  // namespace

TClassField* TClassFields::ByName(const std::string& name) const { return FieldAt(this, IndexOfName(name)); }
TClassField* TClassFields::ByFullName(const std::string& fullName) const {
  return FieldAt(this, IndexOfFullName(fullName));
}
TClassField* TClassFields::ByJsName(const std::string& jsName) const { return FieldAt(this, IndexOfJsName(jsName)); }
TClassField* TClassFields::CaptionField() const { return FieldAt(this, IndexOfCaptionField()); }
std::string TClassFields::CaptionFieldName() const {
  TClassField* field = CaptionField();
  return field ? field->fName : std::string();
}

void TClassFields::CalcDefaultFieldAttributes() {
  for (TClassField* field : *this) field->CalcDefaultFieldAttributes();
}

// Stops at the first field that throws; the fields before it have already had their default
// attributes added.
void TClassFields::Verify() {
  for (TClassField* field : *this) field->Verify();
}

void TClassFields::LoadFromFile(const std::string& fileName) { LoadFromFile(fileName, soXML); }
void TClassFields::SaveToFile(const std::string& fileName) {
  SaveToFile(fileName, soIgnoreDefaults | soIgnoreEmptyValues | soXML);
}

std::string TClassFields::_MapProperty(const std::string& name, bool toElement) {
  // The collection's items appear under an element named "fields"; in the other direction the name
  // passes unchanged.
  if (toElement && name == "items") return "fields";
  return name;
}

namespace {

// Walks depth first, so a lookup field is followed directly by its nested fields. The parent is
// the already normalized copy, so prefixes build up over the levels: NAME in CITY in CUSTOMER
// becomes "CUSTOMER_CITY_NAME". The two lists must differ, since one is read while the other
// grows.
void NormalizeLevel(TClassFields* fields, TClassField* parent, int32_t level, TClassFields* normalized) {
  for (TClassField* visited : *fields) {
    TClassField* field = normalized->Add();
    field->Assign(visited);
    // Set after Assign, which has just copied the level of the original.
    field->SetLevel(level);
    if (parent) {
      // A parent without a source of its own answers with the data class of the normalized list,
      // so that should be set beforehand if the source matters.
      field->SetSource(parent->GetSource());
      field->SetName(parent->GetName() + "_" + visited->GetName());
      field->SetLabel(parent->GetLabel() + "/" + visited->GetLabel());
      // Script names join in camel case and paths with a dot: "customer" and "name" give
      // "customerName", and a path ending in "customer" goes on as "customer.name".
      field->SetJavaScriptName(parent->GetJavaScriptName() + UpperCaseFirstChar(visited->GetJavaScriptName()));
      field->SetJavaScriptPath(parent->GetJavaScriptPath() + "." + visited->GetJavaScriptName());
    }
    field->SetIsReference(visited->IsLookupByReference());
    // System lookups stay in the list but are not expanded.
    if (visited->IsLookup() && !visited->IsSystem())
      NormalizeLevel(visited->GetLookUp()->GetFields(), field, level + 1, normalized);
  }
}

}  // namespace

void TClassFields::NormalizeFields(const std::string& AClassName, TClassFields* AFields,
                                   TClassFields* ANormalizedFields) {
  VELMORAN_ASSERT(!AClassName.empty(),
                  "TClassDefinition.NormalizeFields() must be called with specified Data Class Name!");
  // Results are appended; a target that already holds fields keeps them in front.
  if (!AFields || !ANormalizedFields) return;
  NormalizeLevel(AFields, nullptr, 0, ANormalizedFields);
}

// ---- Reference count --------------------------------------------------------------------------

int32_t TClassFields::__AddRef() noexcept {
  if (!fCountReference) return -1;
  return fRefCount.fetch_add(1) + 1;
}

int32_t TClassFields::__Release() noexcept {
  // An uncounted list answers -1 and is not freed here; its holder does that.
  if (!fCountReference) return -1;
  const int32_t count = fRefCount.fetch_sub(1) - 1;
  if (count == 0) {
    // The flag keeps the count from reaching zero again if the destructor takes and drops a
    // reference, which would delete the list twice.
    fRefCount.fetch_or(kDestroyingFlag);
    delete this;  // the count's Release: the last reference owned the list
  }
  // Returns the local copy, because the object may already be gone.
  return count;
}

int32_t TClassFields::GetRefCount() const {
  // The mask strips the top bit, leaving the plain number of references.
  return fCountReference ? fRefCount.load() & 0x7FFFFFFF : -1;
}

void TClassFields::ReleaseAndNil(TClassFields*& list) {
  TClassFields* held = list;
  // The caller's pointer is emptied first, so code running during the destruction no longer finds
  // the list through it. For a counted list only one reference is given up, and other holders keep
  // it alive.
  list = nullptr;
  if (!held) return;
  if (held->fCountReference)
    held->__Release();
  else
    delete held;  // an uncounted list is its holder's
}

void TClassFields::Free() {
  // A counted list passes only when no reference is left, since deleting it earlier would leave
  // its holders with dangling pointers.
  VELMORAN_ASSERT(!fCountReference || GetRefCount() == 0,
                  "TClassFields with CountReference = True cannot be destroyed with Free/FreeAndNil. "
                  "Please Call TClassFields.ReleaseAndNil()");
  delete this;  // the owner that holds an uncounted list by pointer
}

}  // namespace velmoran
