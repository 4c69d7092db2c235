// The definition, layout code and script of a data class, kept in memory.
#include "client/records/data_class.h"

#include "client/records/record_cache_path.h"
#include "common/services/environment.h"

namespace velmoran {

std::string TDataClass::CacheDir() {
  return CacheSubFolder(CacheSubFolder(Environment().CacheRootDir(), "Classes"), GetLabel());
}

// Builds an empty definition on demand, so callers can use the result without a null test. The
// object stays owned by the class.
TClassDefinition* TDataClass::GetDefinition() {
  if (!fDefinition) fDefinition = std::make_unique<TClassDefinition>();
  return fDefinition.get();
}

std::string TDataClass::GetAttributesLayoutCode() { return fAttributesLayoutCode; }

// An equal value returns before SetModified, so assigning the current layout again does not mark
// the class as changed.
void TDataClass::SetAttributesLayoutCode(const std::string& value) {
  if (value == fAttributesLayoutCode) return;
  fAttributesLayoutCode = value;
  SetModified(true);
}

std::string TDataClass::GetScript() { return fScript; }

void TDataClass::SetScript(const std::string& value) {
  if (value == fScript) return;
  fScript = value;
  SetModified(true);
}

// Only the first metadata entry is used; with none, the definition, layout and script keep their
// present values.
void TDataClass::RetrieveClassMeta() {
  RefPtr<IClassMetadatas> metas = RecordSession()->DataClassGetMetadata(GetTransaction().get(), this, 0.0);
  if (metas && metas->Count() > 0) LoadClassMeta(metas->Get(0));
}

void TDataClass::LoadClassMeta(TClassMetadata* classMeta) {
  GetDefinition()->FromString(classMeta->_definition);
  // Written to the field directly, because going through the setter would mark a freshly loaded
  // class as modified.
  fAttributesLayoutCode = classMeta->_layout;
  fScript = classMeta->_script;
  SaveClassMeta();
}

void TDataClass::SaveClassMeta() {}

void TDataClass::ReloadDefinition() {
  if (!fDefinition) return;
  // Pointers taken earlier from GetDefinition dangle from here on.
  fDefinition.reset();
  ReloadNormalizedFields();
  fScript.clear();
  fAttributesLayoutCode.clear();
  GetDefinition();
  GetNormalizedFields();
  GetScript();
  GetAttributesLayoutCode();
}

}  // namespace velmoran
