// The operations of a data class that reach into the session's script context (unloading
// its modules, its script object's caches, its layout object, which its record lists answer
// too, and its search mask), and the exchange of its values with the form application
// packages keep.
#include <array>
#include <utility>
#include <vector>

#include "client/binding/handles/script_handles.h"
#include "client/marshalling/script_calls.h"
#include "client/marshalling/script_eval.h"
#include "client/records/classes/data_class.h"
#include "client/records/classes/data_class_dependencies.h"
#include "client/records/list/data_records.h"
#include "client/script_text/js_text.h"
#include "common/query/query_interfaces.h"
#include "common/services/log.h"
#include "common/services/path_helper.h"

namespace velmoran {

namespace {

// The booleans of the package form and their FLAGS bits; isValid is the inverted bit 23.
struct TFlagOfPersistence {
  // The member pointer lets ExportMetadata and ImportMetadata walk one table, one reading the bit
  // into the boolean and the other the boolean into the bit.
  bool TDataClassPersistence::*value;
  TDataClassFlag bit;
};
// A new boolean of the package form needs a row here to travel in both directions. A FLAGS bit
// without a row, dcfInvalid aside, is not exported, and ImportMetadata leaves it out of the value
// it builds.
constexpr auto kPersistedFlags = std::to_array<TFlagOfPersistence>({
    {&TDataClassPersistence::fHasFiles, dcfDocument},
    {&TDataClassPersistence::fHasSecurity, dcfSecurity},
    {&TDataClassPersistence::fHasRecordIntegrity, dcfRecordIntegrity},
    {&TDataClassPersistence::fIsMonitorUserAccess, dcfMonitoredAccess},
    {&TDataClassPersistence::fIsCustomClass, dcfCustom},
    {&TDataClassPersistence::fIsMemoryClass, dcfMemory},
    {&TDataClassPersistence::fHasDetails, dcfDetails},
    {&TDataClassPersistence::fIsCompressFiles, dcfFilesCompressed},
    {&TDataClassPersistence::fIsEncryptFiles, dcfFilesEncrypted},
    {&TDataClassPersistence::fHasFileIntegrity, dcfFileIntegrity},
    {&TDataClassPersistence::fIsLogChanges, dcfLogChanges},
    {&TDataClassPersistence::fIsForDeletition, dcfForDeletion},
    {&TDataClassPersistence::fIsDontCheckSQL, dcfDontCheckSQL},
    {&TDataClassPersistence::fIsUseRecycleBin, dcfUseRecycleBin},
});

// Appends the classes that depend on `dataClass`, depth first, each once.
void CollectDependants(TDataClass* dataClass, std::vector<RefPtr<TDataClass>>& list) {
  // The rows are the direct dependants only; the recursion below reaches the indirect ones.
  RefPtr<IDataClassDependencies> rows = dataClass->GetClassesDependOnMe();
  auto* dependencies = dynamic_cast<TDataClassDependencys*>(rows.get());
  if (!dependencies) return;
  for (int32_t i = 0; i < dependencies->Count(); ++i) {
    TDataClassDependency* row = dependencies->Row(i);
    // Takes only a class the row has already resolved. Nothing is looked up here, so a dependant
    // nobody has asked for yet is skipped.
    TDataClass* other = row ? row->ResolvedDataClass() : nullptr;
    if (!other) continue;
    bool known = false;
    // The caller puts the starting class into the list first, so this test also ends cycles: if A
    // and B depend on each other, B's row for A is found known and the recursion stops.
    for (const RefPtr<TDataClass>& listed : list) known = known || listed.get() == other;
    if (known) continue;
    // Appended before the recursion, so that a path leading back to this class finds it listed.
    list.emplace_back(other);
    CollectDependants(other, list);
  }
}

// The script context of the session, when it has one.
Tv8Context* SessionContext(TRecordSession* session) { return session ? session->_js_context : nullptr; }

}  // namespace

// Walks the collected list backwards, so the class itself is unloaded last. If B and C depend on
// A, and C also on B, with A's rows in the order B, C, the list becomes A, B, C and the modules go
// in the order C, B, A. Without a script context there is nothing to unload. An exception ends the
// whole walk and is logged, since none may leave a noexcept method.
void TDataClass::UnloadClass(bool unloadDependantClasses) noexcept {
  try {
    Tv8Context* context = SessionContext(RecordSession());
    if (!context) return;
    std::vector<RefPtr<TDataClass>> list{RefPtr<TDataClass>(this)};
    if (unloadDependantClasses) CollectDependants(this, list);
    const std::string scriptName = CacheDir() + "_unloadDataClass.js";
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      const std::string jsName = (*it)->GetJSName();
      if (jsName.empty()) continue;
      // The name is pasted into script text between quotes, so only an identifier may pass. A
      // class that fails is reported and the others are still unloaded.
      if (!IsScriptIdentifier(jsName)) {
        RecordSession()->ReportError(1, "The data class " + (*it)->GetName() + " has the script name \"" + jsName +
                                            "\", which is no identifier: its module is not unloaded.", 0);
        continue;
      }
      Eval<Variant>(context, scriptName, "unrequire(\"class:" + jsName + "\")");
    }
  } catch (const std::exception& e) {
    Log().LogError("Unloading the script modules of the data class " + GetName() + " failed.", e.what());
  } catch (...) {
    Log().LogError("Unloading the script modules of the data class " + GetName() + " failed.", "");
  }
}

// The latest object set stands at the back and is the one ScriptClassObject answers. Setting an
// object again moves it there: after a, b, a the list is b, a, and forgetting a brings b back.
// Null changes nothing.
void TDataClass::SetScriptClassObject(Tv8Object* object) {
  // Takes and releases the lock itself, so it must come before the guard below.
  ForgetScriptClassObject(object);
  if (!object) return;
  TMutexLock guard(fScriptClassObjectsLock);
  fScriptClassObjects.push_back(object);
}

void TDataClass::ForgetScriptClassObject(const Tv8Object* object) noexcept {
  TMutexLock guard(fScriptClassObjectsLock);
  std::erase(fScriptClassObjects, object);
}

// The pointer is handed out uncounted and the lock is released on return; the caller must not keep
// it beyond the object's life.
Tv8Object* TDataClass::ScriptClassObject() const noexcept {
  TMutexLock guard(fScriptClassObjectsLock);
  return fScriptClassObjects.empty() ? nullptr : fScriptClassObjects.back();
}

void TDataClass::UninitClass() {
  // Counted, because the object is used after the lock is released and the list no longer names
  // it.
  RefPtr<Tv8Object> object;
  {
    TMutexLock guard(fScriptClassObjectsLock);
    if (!fScriptClassObjects.empty()) object = RefPtr<Tv8Object>(fScriptClassObjects.back());
    // Every object is dropped, though only the latest has its members reset below.
    // ScriptClassObject answers null until another object is set.
    fScriptClassObjects.clear();
  }
  if (!object || !object->js_instance() || !object->js_context()) return;
  object->SetScriptMember("__localization", Variant());
  if (!GetAttributesLayoutCode().empty()) object->SetScriptMember("__attributesLayout", Variant());
}

Variant TDataClass::AttributesLayout() {
  Tv8Object* object = ScriptClassObject();
  if (!object || !object->js_instance() || !object->js_context()) return {};
  return object->GetScriptMember("attributesLayout");
}

Variant TDataRecords::AttributesLayout() { return DataClass()->AttributesLayout(); }

void TDataClass::ShowSearchMask(IQuery* query, TSuccessCallback<RefPtr<TDataRecord>> onSuccess,
                                TErrorCallback onError) {
  Tv8Context* context = SessionContext(RecordSession());
  VELMORAN_ASSERT(context != nullptr, "Cannot open the search mask without JSContext!");
  const std::string jsName = GetJSName();
  // Thrown straight to the caller and not passed to onError, because no call has started yet.
  if (!IsScriptIdentifier(jsName))
    throw EClientError(ClassName(), "ShowSearchMask", -1, esError,
                       "The data class " + GetName() + " has no script name that is an identifier.");
  // For the script name Orders the function imports "class:Orders", takes the export Orders from
  // it and returns what Orders.search(qry) yields. The evaluation only makes the function; the
  // call follows below.
  const std::string text = "async (qry)=> { \n  const {" + jsName + "} = await import(\"class:" + jsName +
                           "\");\n  return await " + jsName + ".search(qry);\n}";
  RefPtr<Tv8Function> search = Eval<RefPtr<Tv8Function>>(context, CacheDir() + "_showSearchMask.js", text);
  // Without a function neither callback is called.
  if (!search) return;
  // A success callback makes the call asynchronous; without one the result is dropped.
  if (!onSuccess) onSuccess = [](const RefPtr<TDataRecord>&) {};
  search->CallAsFunction<RefPtr<TDataRecord>, RefPtr<IQuery>>(nullptr, RefPtr<IQuery>(query), std::move(onSuccess),
                                                              std::move(onError));
}

std::unique_ptr<TDataClassPersistence> TDataClass::ExportMetadata() {
  auto persistence = std::make_unique<TDataClassPersistence>();
  persistence->Definition()->Assign(GetDefinition());
  persistence->fCategory = GetCategory();
  persistence->fBase = GetBaseClassName();
  persistence->fName = GetName();
  persistence->fJSName = GetJSName();
  persistence->fLabel = GetLabel();
  persistence->fDescription = GetDescription();
  persistence->fIcon = GetIconName();
  for (const TFlagOfPersistence& flag : kPersistedFlags) (*persistence).*flag.value = HasFlag(flag.bit);
  // Kept out of the table because its sense is reversed: the bit set means not valid.
  persistence->fIsValid = !HasFlag(dcfInvalid);
  return persistence;
}

void TDataClass::ImportMetadata(TDataClassPersistence* persistence) {
  TClassDefinition* definition = GetDefinition();
  definition->SetLoading(true);
  // Ends the loading state on every way out, including an exception from one of the setters. It
  // sets the state to false and does not restore an earlier one.
  struct TEndLoading {
    TClassDefinition* definition;
    ~TEndLoading() { definition->SetLoading(false); }
  } endLoading{definition};
  // Both are dropped before BASE and NAME change, so that no class remembered under the old values
  // is kept.
  fBaseClass = nullptr;
  fLogClass = nullptr;
  SetClassValue(TSystemField::BASE, Variant(persistence->fBase));
  SetClassValue(TSystemField::NAME, Variant(persistence->fName));
  SetClassValue(TSystemField::JSNAME, Variant(persistence->fJSName));
  SetClassValue(TSystemField::LABEL, Variant(persistence->fLabel));
  SetClassValue(TSystemField::DESCRIPTION, Variant(persistence->fDescription));
  // The category is taken from the package's definition, and an empty one is stored as "System".
  const std::string category = persistence->Definition()->GetCategory();
  SetClassValue(TSystemField::CAT, Variant(category.empty() ? std::string("System") : category));
  SetClassValue(TSystemField::ICON, Variant(persistence->fIcon));
  // Built from zero, not from the present FLAGS. A package with only fHasFiles and fIsValid true
  // gives the dcfDocument bit alone; with fIsValid false the dcfInvalid bit joins it.
  uint32_t flags = 0;
  for (const TFlagOfPersistence& flag : kPersistedFlags)
    if ((*persistence).*flag.value) flags |= DataClassFlag(flag.bit);
  if (!persistence->fIsValid) flags |= DataClassFlag(dcfInvalid);
  // FLAGS is stored as a signed number; the cast keeps the bits as they are.
  SetClassValue(TSystemField::FLAGS, Variant(static_cast<int32_t>(flags)));
  // Still runs in the loading state, which ends when endLoading is destroyed after this line.
  definition->Assign(persistence->Definition());
}

}  // namespace velmoran
