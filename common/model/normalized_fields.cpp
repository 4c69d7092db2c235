/*
 * Builds the flat column list of a data class in layers: the base class's normalized list first,
 * then the fields of the class's own definition, then system columns taken from two constant
 * tables. The order matters, because the checks for VER and ACSUSR look at what the earlier layers
 * brought in and so keep inherited system columns from being added twice.
 */
#include "common/model/normalized_fields.h"

#include <memory>

#include "common/model/class_definition.h"

namespace velmoran {

namespace {

using Kind = TDataClassField::Kind;

// One row holds what differs between system columns; AppendFields passes the remaining arguments
// of TClassFields::Add as fixed values.
struct TSystemField {
  const char* Name;
  const char* JsName;
  const char* Label;
  Kind FieldKind;
  TFieldDataType Type;
  int32_t Size;
  bool Must;
  bool InSearch;
  const char* Description;
  bool DefaultZero = false;  // the default value is the integer 0 (else none)
};

constexpr TSystemField kVersionFields[] = {
    {"VER", "", "Version Id", Kind::Data, dtFixString, 32, true, false, ""},
    {"VERC", "versionCreator", "Version Creator Id", Kind::Data, dtFixString, 32, false, true, ""},
    {"VERD", "versionDate", "Version created", Kind::Data, dtDateTime, 0, true, false, ""},
    {"WVER", "", "Working Version Id", Kind::Data, dtFixString, 32, true, false, ""},
    {"WVERC", "", "Working Version Creator Id", Kind::Data, dtFixString, 32, false, true, ""},
    {"WVERD", "", "Working Version Created", Kind::Data, dtDateTime, 0, true, false, ""},
    {"MAJOR", "versionMajor", "Version Major", Kind::Data, dtInteger, 0, true, true, ""},
    {"MINOR", "versionMinor", "Version Minor", Kind::Data, dtInteger, 0, true, true, ""},
};

constexpr TSystemField kAccessFields[] = {
    {"ACSUSR", "", "Access User", Kind::Data, dtFixString, 32, false, false, "Access User"},
    {"ACSDAT", "", "Access Time", Kind::Data, dtDateTime, 0, false, false, "Access Time"},
    {"ACSSTAT", "", "Access Status", Kind::Calculated, dtInteger, 0, false, false, "Access Status", true},
};

template <size_t N>
void AppendFields(TClassFields* list, const TSystemField (&fields)[N], const std::string& source) {
  for (const TSystemField& f : fields) {
    TDataClassField::Visibility visibility;
    if (f.InSearch) visibility.Include(TDataClassField::inSearch);
    // An unassigned variant means no default, which is different from a default of 0; among the
    // rows here only ACSSTAT asks for the 0.
    const Variant defaultValue = f.DefaultZero ? Variant(int32_t{0}) : Variant();
    list->Add(f.Name, f.JsName, f.Label, f.FieldKind, f.Type, defaultValue, f.Size, 0, f.Must, false, -1, visibility,
              f.Description, false, source, false);
  }
}

// The first document class of the chain that starts with the class itself.
RefPtr<IDataClass> BaseDocumentClass(IDataClass* dataClass) {
  for (RefPtr<IDataClass> c(dataClass); c; c = c->GetBaseClass())
    if (c->IsDocumentClass()) return c;
  return RefPtr<IDataClass>();
}

}  // namespace

TClassFields* CreateNormalizedFields(IDataClass* dataClass, bool countReference) {
  const std::string name = dataClass->GetName();
  auto list = std::make_unique<TClassFields>(name, countReference);
  if (RefPtr<IDataClass> base = dataClass->GetBaseClass()) {
    list->Assign(base->GetNormalizedFields());
    // Set after Assign, so that the list carries this class's name whatever the copy brought from
    // the base.
    list->SetDataClass(name);
  }
  // A class without a definition keeps just the inherited fields and the system columns.
  if (TClassDefinition* definition = dataClass->GetDefinition())
    TClassFields::NormalizeFields(definition->GetName(), definition->Fields(), list.get());
  // A subclass of a document class finds VER among its inherited fields and skips this block, so
  // the columns keep the name of the class that first added them as their source.
  if (dataClass->IsDocumentClass() && list->IndexOfName("VER") < 0) {
    if (RefPtr<IDataClass> document = BaseDocumentClass(dataClass))
      AppendFields(list.get(), kVersionFields, document->GetName());
  }
  if (dataClass->IsMonitoredUserAccess() && list->IndexOfName("ACSUSR") < 0) {
    RefPtr<IDataClass> root = dataClass->GetRootClass();
    // With a root class named "DOC" the source becomes "DOC$A"; without a root the class's own
    // name takes its place.
    AppendFields(list.get(), kAccessFields, (root ? root->GetName() : name) + "$A");
  }
  // Until here the unique_ptr frees the list if a step throws; from here on the caller owns it.
  return list.release();
}

}  // namespace velmoran
