/*
 * Registers the script class Storage over the native TDataClassStorage. Small templates turn
 * getter and setter pairs into text, boolean and date members, while members without a setter or
 * with special conversion are written out. Setters act on the native object at once; save, delete
 * and cancel are separate calls that the script makes itself. The nested data and file storages
 * are handed out as objects of their own script classes.
 */
#include "client/binding/engine/script_error.h"
#include "client/records/storages/data_class_storages.h"
#include "client/records/storages/storage_views.h"
#include "client/script_api/chain/script_class_chain.h"
#include "client/script_api/management/storages_js.h"
#include "common/base/var_utils.h"

namespace velmoran {

namespace {

using TStorage = TDataClassStorage;

// A text member over a getter and setter of the storage.
template <std::string (TStorage::*Get)(), void (TStorage::*Set)(const std::string&)>
void Text(TClassTemplateOf<TStorage>& tmpl, const char* name, const char* desc) {
  // The accessors are template arguments, so the lambdas need no captures.
  tmpl.Property<std::string>(
      name, [](Tv8Context*, TStorage* s) { return (s->*Get)(); },
      [](Tv8Context*, TStorage* s, const std::string& v) { (s->*Set)(v); }, desc);
}

// Boolean counterpart of Text; the setter takes its value by const reference here and passes it on
// by value.
template <bool (TStorage::*Get)(), void (TStorage::*Set)(bool)>
void Flag(TClassTemplateOf<TStorage>& tmpl, const char* name, const char* desc) {
  tmpl.Property<bool>(
      name, [](Tv8Context*, TStorage* s) { return (s->*Get)(); },
      [](Tv8Context*, TStorage* s, const bool& v) { (s->*Set)(v); }, desc);
}

template <TDateTime (TStorage::*Get)(), void (TStorage::*Set)(TDateTime)>
void Date(TClassTemplateOf<TStorage>& tmpl, const char* name, const char* desc) {
  // The member is typed as Variant because script dates travel that way: FromDate wraps the native
  // TDateTime on reading, and V2DateTime turns the script's value back on writing.
  tmpl.Property<Variant>(
      name, [](Tv8Context*, TStorage* s) { return Variant::FromDate((s->*Get)()); },
      [](Tv8Context*, TStorage* s, const Variant& v) { (s->*Set)(V2DateTime(v)); }, desc);
}

}  // namespace

// Passing nullptr in the setter position leaves a member without a native setter, as for id, the
// state flags, the nested storages and status.
void RegisterStorageChain(Tv8Engine& engine) {
  TClassTemplateOf<TStorage>& tmpl = ScriptClassOf<TStorage>(engine, "Storage");
  // Storages reach scripts through a list, so construction ends in a refusal and the callback
  // needs no return.
  tmpl.New([](Tv8Context*, const std::string&, void*) -> TStorage* {
    RaiseScriptRefusal("Cannot create \"Storage\" object on its own. Use Management.Storages instead.");
  });
  tmpl.Property<std::string>(
      "id", [](Tv8Context*, TStorage* s) { return s->GetID(); }, nullptr, "readonly id: string");
  Text<&TStorage::GetName, &TStorage::SetName>(tmpl, "name", "name: string");
  Text<&TStorage::GetLabel, &TStorage::SetLabel>(tmpl, "label", "label: string");
  Flag<&TStorage::GetActive, &TStorage::SetActive>(tmpl, "active", "active: boolean");
  tmpl.Property<std::string>(
      "type", [](Tv8Context*, TStorage* s) { return s->GetType(); },
      [](Tv8Context*, TStorage* s, const std::string& v) { s->SetType(v); }, "type: string");
  Text<&TStorage::GetOptions, &TStorage::SetOptions>(tmpl, "options", "options: string");
  Flag<&TStorage::GetReadonly, &TStorage::SetReadonly>(tmpl, "isReadOnly", "isReadOnly: boolean");
  Flag<&TStorage::GetReplicateGrantees, &TStorage::SetReplicateGrantees>(tmpl, "replicateGrantees",
                                                                         "replicateGrantees: boolean");
  // The three state members isNew, isModified and isChanged ask the native object on each read, so
  // a script sees the effect of its earlier assignments or save without fetching the storage
  // again.
  tmpl.Property<bool>(
      "isNew", [](Tv8Context*, TStorage* s) { return s->IsNew(); }, nullptr, "isNew: boolean");
  tmpl.Property<bool>(
      "isModified", [](Tv8Context*, TStorage* s) { return s->IsModified(); }, nullptr, "isModified: boolean");
  tmpl.Property<bool>(
      "isChanged", [](Tv8Context*, TStorage* s) { return s->IsChanged(); }, nullptr, "isChanged: boolean");
  tmpl.Property<bool>(
      "isSystemStorage", [](Tv8Context*, TStorage* s) { return s->GetIsSystem(); }, nullptr,
      "isSystemStorage: boolean");
  Date<&TStorage::GetArchivalPeriodStart, &TStorage::SetArchivalPeriodStart>(tmpl, "archivalPeriodStart",
                                                                             "archivalPeriodStart: Date");
  Date<&TStorage::GetArchivalPeriodEnd, &TStorage::SetArchivalPeriodEnd>(tmpl, "archivalPeriodEnd",
                                                                         "archivalPeriodEnd: Date");
  // GetDataStorage yields a wider type, so the result is narrowed with dynamic_cast; a missing or
  // differently typed object gives a null reference rather than a wrong cast. The new RefPtr is
  // built before the temporary result goes away.
  tmpl.Property<RefPtr<TDataStorage>>(
      "dataStorage",
      [](Tv8Context*, TStorage* s) { return RefPtr<TDataStorage>(dynamic_cast<TDataStorage*>(s->GetDataStorage().get())); },
      nullptr, "readonly dataStorage: DataStorage");
  // Follows the same narrowing as dataStorage, with TFileStorage as the target.
  tmpl.Property<RefPtr<TFileStorage>>(
      "fileStorage",
      [](Tv8Context*, TStorage* s) { return RefPtr<TFileStorage>(dynamic_cast<TFileStorage*>(s->GetFileStorage().get())); },
      nullptr, "readonly fileStorage: FileStorage");
  tmpl.Function<void>("save", [](Tv8Context*, TStorage* s) { s->Save(); }, "save(): void");
  tmpl.Function<void>("delete", [](Tv8Context*, TStorage* s) { s->Delete(); }, "delete(): void");
  tmpl.Function<void>("cancel", [](Tv8Context*, TStorage* s) { s->Cancel(); }, "cancel(): void");
  // The text is asked for on each read, not kept here.
  tmpl.Property<std::string>(
      "status", [](Tv8Context*, TStorage* s) { return s->GetStructureVerifyDescription(); }, nullptr,
      "status: string");
}

}  // namespace velmoran
