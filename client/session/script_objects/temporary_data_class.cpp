/*
 * Keeps a session's temporary data classes in a locked table and puts their generated scripts into
 * the script context. Make constructs a class, which enters itself in the table under a key, then
 * has the caller shape it and evaluates its script. A destroyed record list flags its class
 * unused, and a later construction or periodic sweep takes that class out of context and table.
 * The table's lock is not held while scripts run.
 */
#include "client/session/script_objects/temporary_data_class.h"

#include <atomic>
#include <vector>

#include "client/binding/engine/v8_context.h"
#include "client/marshalling/script_eval.h"
#include "client/records/classes/data_classes.h"
#include "client/records/contracts/record_session.h"
#include "client/script_text/js_class_script.h"
#include "client/session/roles/script_host.h"
#include "common/services/environment.h"
#include "platform/exception.h"

namespace velmoran {

namespace {

// The class of classes of the session's class list.
IDataClass* ClassOfClasses(TSessionScriptHost* session) {
  TDataClasses* classes = session->RecordGateway().GetDataClasses();
  VELMORAN_ASSERT(classes != nullptr, "A temporary data class needs the session's data classes.");
  return classes->DataClass();
}

void EvalScript(Tv8Context* context, const std::string& name, const std::string& text) {
  Eval<Variant>(context, name, text);
}

}  // namespace

// ---- TTemporaryDataClassTable ----------------------------------------------------------------------

TTemporaryDataClassTable::~TTemporaryDataClassTable() = default;

// Empties the entry but leaves its key for reuse. The pointer is compared because the key may
// already belong to a newer class, which must stay.
void TTemporaryDataClassTable::Release(TTemporaryDataClass* cls) {
  RefPtr<TTemporaryDataClass> leaving;  // dropped after the lock
  TMutexLock guard(lock);
  const auto entry = entries.find(cls->Index());
  if (entry != entries.end() && entry->second.get() == cls) leaving = std::move(entry->second);
}

// ---- TTemporaryDataClass ----------------------------------------------------------------------------

TTemporaryDataClass::TTemporaryDataClass(TSessionScriptHost* session, Tv8Context* context,
                                         TTemporaryDataClassTable* table)
    : TDataClass(&session->RecordGateway(), ClassOfClasses(session), nullptr), fSession(session), fContext(context) {
  std::vector<RefPtr<TTemporaryDataClass>> unused;
  {
    TMutexLock guard(table->lock);
    // An empty entry offers its key, the highest one winning as keys ascend. With key 0 in use, 1
    // empty and 2 unused, the new class takes 1, and 2 becomes free only for a later class.
    for (auto& [key, entry] : table->entries) {
      if (!entry)
        fIndex = key;
      else if (entry->IsUnused())
        unused.push_back(entry);
    }
    if (fIndex == -1) fIndex = table->nextKey++;
    table->entries[fIndex] = RefPtr<TTemporaryDataClass>(this);
  }
  // Made on the context's thread (TTemporaryDataClasses::Make), where the script classes live.
  for (const RefPtr<TTemporaryDataClass>& entry : unused) {
    // Done after unlocking, since Release takes the same lock; the vector's references keep each
    // class alive through both calls.
    entry->RemoveFromContext();
    table->Release(entry.get());
  }
  GetDefinition();
  // A name from the start (the makers name the class again): its fields are normalised
  // under it.
  SetName("__anonymous_" + std::to_string(fIndex));
  SetJSName(GetName());
  TMutexLock guard(table->lock);
  ++table->created;
}

std::string TTemporaryDataClass::TemporaryClassRootDir() { return Environment().ClassRootDir() + "/Temporary"; }

void TTemporaryDataClass::RemoveFromContext() {
  if (!fSession->JSContext() || !fContext) return;
  fSession->JSForgetDataClass(this);
  const std::string jsName = GetJSName();
  // A class with the script name "Order" leaves as both "Order" and "Orders".
  fContext->RemoveClass(jsName);
  fContext->RemoveClass(jsName + "s");
}

TTemporaryDataClassDataRecords::~TTemporaryDataClassDataRecords() {
  // The base part still exists here, so DataClass() can be asked; a class of another kind is left
  // alone.
  if (auto* temporary = dynamic_cast<TTemporaryDataClass*>(DataClass())) temporary->FlagAsUnused();
}

// ---- TTemporaryDataClasses ----------------------------------------------------------------------------

TTemporaryDataClasses::TTemporaryDataClasses() : fTable(New<TTemporaryDataClassTable>()) {}

TTemporaryDataClasses::~TTemporaryDataClasses() {
  std::map<int32_t, RefPtr<TTemporaryDataClass>> leaving;  // dropped after the lock
  TMutexLock guard(fTable->lock);
  leaving.swap(fTable->entries);
}

// Null for an unknown key, and also for a released one, whose entry stays empty.
RefPtr<TTemporaryDataClass> TTemporaryDataClasses::Get(int32_t index) {
  TMutexLock guard(fTable->lock);
  const auto entry = fTable->entries.find(index);
  return entry == fTable->entries.end() ? nullptr : entry->second;
}

RefPtr<TTemporaryDataClass> TTemporaryDataClasses::Get(const std::string& jsName) {
  TMutexLock guard(fTable->lock);
  for (const auto& [key, entry] : fTable->entries)
    if (entry && entry->GetJSName() == jsName) return entry;
  return nullptr;
}

// Counts constructions, not live classes: a release does not lower it.
int32_t TTemporaryDataClasses::CreatedCount() {
  TMutexLock guard(fTable->lock);
  return fTable->created;
}

void TTemporaryDataClasses::RemoveFromContext(bool unusedOnly) {
  std::vector<RefPtr<TTemporaryDataClass>> classes;
  {
    TMutexLock guard(fTable->lock);
    for (const auto& [key, entry] : fTable->entries)
      if (entry && (!unusedOnly || entry->IsUnused())) classes.emplace_back(entry);
  }
  for (const auto& cls : classes) {
    cls->RemoveFromContext();
    fTable->Release(cls.get());
  }
}

void TTemporaryDataClasses::RemoveUnusedFromContext() { RemoveFromContext(true); }

void TTemporaryDataClasses::RemoveAllFromContext() { RemoveFromContext(false); }

RefPtr<TTemporaryDataClass> TTemporaryDataClasses::Make(TSessionScriptHost& session,
                                                        const std::function<void(TTemporaryDataClass&)>& shape) {
  Tv8Context* context = session.JSContext();
  VELMORAN_ASSERT(context != nullptr, "A temporary data class needs the session's script context.");
  RefPtr<TTemporaryDataClass> made;
  context->ThreadSafe([&] {
    // Also true at count 0, so the first Make sweeps too. The first gc can destroy record lists
    // that scripts no longer reach, flagging their classes unused in time for the removal; the
    // second can collect what the removal let go.
    if (CreatedCount() % TTemporaryDataClassTable::kCollectionPeriod == 0) {
      EvalScript(context, "gc", "gc()");
      RemoveUnusedFromContext();
      EvalScript(context, "gc", "gc()");
    }
    made = New<TTemporaryDataClass>(&session, context, fTable.get());
    // Shaping must precede generation, which reads the class's final name and fields.
    shape(*made);
    const std::string text = JSGenerate_Class(
        made.get(), false, false, true, false, std::string(),
        [&session](int32_t kind, const std::string& message, const Variant& data, int32_t depth) {
          session.Error(kind, message, data, depth);
        });
    // The braces form a block, so let, const and class declarations in the text stay out of the
    // global scope.
    EvalScript(context, Environment().ClassRootDir() + "/" + made->GetJSName(), "{" + text + "}");
  });
  return made;
}

TTemporaryDataClasses& TTemporaryDataClasses::Of(TSessionScriptHost& session) {
  Tv8Context* context = session.JSContext();
  // Extension belongs to the engine's thread, so a caller on another thread fetches the table
  // through ThreadSafe.
  if (!context || context->OnContextThread()) return session.Extension<TTemporaryDataClasses>();
  TTemporaryDataClasses* table = nullptr;
  context->ThreadSafe([&] { table = &session.Extension<TTemporaryDataClasses>(); });
  return *table;
}

}  // namespace velmoran
