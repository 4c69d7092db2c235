/*
 * Exposes native record lists and record arrays to scripts as two classes whose members are short
 * lambdas over the native methods. Script values that should be records or functions first pass
 * through a converter, which yields a native pointer or raises a script refusal, and only then
 * reach the list. The two sort members also run the other way: the native algorithm calls back
 * into the script through CallWithThis while it works. MakeRecords and AppendChecked take the
 * session from the calling context, each by the role it needs.
 */
#include "client/script_api/records/records_js.h"

#include <string>
#include <vector>

#include "client/binding/handles/script_handles.h"
#include "client/marshalling/script_calls.h"
#include "client/records/classes/data_record_class.h"
#include "client/records/contracts/record_session.h"
#include "client/records/list/data_records.h"
#include "client/records/list/data_records_array.h"
#include "client/records/core/data_record.h"
#include "client/script_api/chain/script_class_chain.h"
#include "client/script_api/chain/script_role.h"
#include "client/script_api/records/data_class_js.h"
#include "client/script_text/js_class_declarations.h"
#include "client/session/roles/script_host.h"
#include "common/base/format.h"
#include "common/model/lookup_definition.h"
#include "platform/exception.h"

namespace velmoran {

namespace {

// There are three outcomes: a value without content gives null, which the callers pass on as a
// null record; a record gives its pointer; anything else raises a refusal naming the member, so
// append(5) reports "append expects a record." No return follows the refusal, so this relies on
// RaiseScriptRefusal not coming back.
TDataRecord* RecordArgument(const Variant& value, const char* member) {
  if (!VarHasValue(value)) return nullptr;
  if (TDataRecord* record = TDataRecord::FromVariant(value)) return record;
  RaiseScriptRefusal(Format("%s expects a record.", {std::string(member)}));
}

// The result is never null, which is why the sort members can call it without a test of their own.
Tv8Object* FunctionArgument(const Variant& value, const char* member) {
  Tv8Object* function = TTypeHelper::VariantAsObject<Tv8Object>(value);
  if (!function) RaiseScriptRefusal(Format("%s expects a function.", {std::string(member)}));
  return function;
}

// Calls function.call(thisObject, ...args) synchronously.
Variant CallWithThis(Tv8Object* function, Tv8Object* thisObject, std::vector<Variant> args) {
  // The `call` method of a JavaScript function takes `this` as its first argument, so the object
  // goes in front of the others: for a list and {a, b} the script runs function.call(list, a, b).
  // The vector is a by-value parameter, so the insertion leaves the caller's arguments alone.
  args.insert(args.begin(), TTypeHelper::ObjectAsVariant(thisObject));
  return Tv8ObjectHelper::Call<Variant, Variant>(function, "call", args);
}

// The records of a script array, or of an object with a length and indexed elements (a
// list); other elements are passed over.
std::vector<TDataRecord*> RecordsOfScriptArray(const Variant& value) {
  // The order and any duplicates of the source are kept, but positions may shift: the elements
  // record, 5, record give a vector of two. The pointers are bare and hold no references to the
  // records.
  std::vector<TDataRecord*> records;
  if (value.IsArray()) {
    for (size_t k = 0; k < value.ArrayCount(); ++k)
      if (TDataRecord* record = TDataRecord::FromVariant(value.Element(k))) records.push_back(record);
    return records;
  }
  // A callback that returns nothing ends here with an empty vector, so for topologicalSort it
  // declares no dependencies.
  if (!VarHasValue(value)) return records;
  auto* array = TTypeHelper::VariantAsObject<Tv8Object>(value);
  if (!array) return records;
  // A missing or non-numeric length falls back to 0, so an object that is not array-like gives an
  // empty vector instead of an error.
  const int32_t length = V2Int(Tv8ObjectHelper::Get<Variant>(array, "length"), 0);
  // Script elements are properties named by their index, hence the conversion to text: a length of
  // 3 reads "0", "1" and "2".
  for (int32_t k = 0; k < length; ++k)
    if (TDataRecord* record = TDataRecord::FromVariant(Tv8ObjectHelper::Get<Variant>(array, std::to_string(k))))
      records.push_back(record);
  return records;
}

// The data class decides which kind of list is made; className only serves the error message.
TDataRecords* MakeRecords(Tv8Context* context, const std::string& className, const Variant& dataClass) {
  auto* cls = TTypeHelper::VariantAsObject<TDataClassJS>(dataClass);
  // A value that is not a data class object leaves cls null, so the pointer has to be tested
  // before DataClass() is read through it.
  VELMORAN_ASSERT(cls != nullptr && cls->DataClass() != nullptr,
                  Format("Cannot create %s records object because Data Class parameter is missing!", {className}));
  auto& session = ScriptRole<TRecordSession>(context);
  // A list of the class's own list class, handed over like a new object: the script wrapper
  // takes the first reference.
  RefPtr<TDataRecords> list = NewDataRecordsOf(&session, AsDataClassInterface(cls->DataClass()));
  // From here the smart pointer no longer owns the list, so leaving this function does not destroy
  // it. Until the script wrapper takes it over, `made` is a bare pointer.
  TDataRecords* made = list.Detach();
  made->_EndConstruction();
  return made;
}

// Both append and push come through here, so they behave alike. The message needs developer mode
// and a list that depends on a master record; in other cases the record goes straight to the list.
// The insert member calls the list directly and makes no such test.
void AppendChecked(Tv8Context* context, TDataRecords* list, TDataRecord* record) {
  auto& session = ScriptRole<TSessionScriptHost>(context);
  if (session.RecordGateway().IsDeveloperMode() && list->IsMasterDependent())
    session.Error(1, "You should not use append() method on record's details. Use record.detailsName.add().",
                  Variant(), 5);
  list->Append(record, false, false, true);
}

}  // namespace

// Members that give back the list return the same native object, so script calls can be chained,
// while append, push and insert return the very value the script passed in. A nullptr in the place
// of a setter makes a property read-only.
void RegisterRecordsChain(Tv8Engine& engine) {
  ScriptClassOf<TDataRecords>(engine, "__records")
      .New<Variant>([](Tv8Context* context, const std::string& className, void*, const Variant& dataClass) {
        return MakeRecords(context, className, dataClass);
      })
      .Function<RefPtr<TDataRecord>>("add", [](Tv8Context*, TDataRecords* list) { return list->AddRecord(); })
      .Function<Variant, Variant>("append",
                                  [](Tv8Context* context, TDataRecords* list, const Variant& record) {
                                    AppendChecked(context, list, RecordArgument(record, "append"));
                                    return record;
                                  })
      .Function<Variant, Variant>("push",
                                  [](Tv8Context* context, TDataRecords* list, const Variant& record) {
                                    AppendChecked(context, list, RecordArgument(record, "push"));
                                    return record;
                                  })
      .Function<Variant, int32_t, Variant>("insert",
                                           [](Tv8Context*, TDataRecords* list, const int32_t& index,
                                              const Variant& record) {
                                             list->Insert(index, RecordArgument(record, "insert"), false, false);
                                             return record;
                                           })
      .Function<void, int32_t>("delete",
                               [](Tv8Context*, TDataRecords* list, const int32_t& index) {
                                 // An index outside the list is ignored without an error: with
                                 // three records, 2 deletes the last one, while -1 and 3 do
                                 // nothing. The index deleter further down keeps the same rule.
                                 if (index >= 0 && index < list->Count()) list->Delete(index);
                               })
      .Function<void, Variant>(
          "copyFrom",
          [](Tv8Context*, TDataRecords* list, const Variant& source) {
            auto* from = TTypeHelper::VariantAsObject<TDataRecords>(source);
            if (!from) RaiseScriptRefusal("copyFrom expects a record list.");
            list->Copy(from);
          },
          "copyFrom( source: __Records ): void")
      .Function<void>("clear", [](Tv8Context*, TDataRecords* list) { list->Clear(); }, "clear(): void")
      .Function<RefPtr<TDataRecords>>("reverse",
                                      [](Tv8Context*, TDataRecords* list) {
                                        // The list itself is reversed, not a copy, so after `b =
                                        // a.reverse()` both names stand for one list in the new
                                        // order.
                                        list->Reverse();
                                        return RefPtr<TDataRecords>(list);
                                      })
      .Function<RefPtr<TDataRecords>, Variant>(
          "sort",
          [](Tv8Context*, TDataRecords* list, const Variant& compare) {
            Tv8Object* function = FunctionArgument(compare, "sort");
            // The lambda refers to locals of this call, so it is valid only while Sort is running
            // and must not be kept for later.
            list->Sort(
                [&](TRecord* a, TRecord* b) {
                  // The script function sees the list as `this` and the two records as its
                  // arguments. A result that cannot be read as a number counts as 0.
                  return V2Int(CallWithThis(function, list, {TTypeHelper::ObjectAsVariant(a), TTypeHelper::ObjectAsVariant(b)}), 0);
                },
                true);
            return RefPtr<TDataRecords>(list);
          })
      .Function<RefPtr<TDataRecords>, Variant>(
          "topologicalSort",
          [](Tv8Context*, TDataRecords* list, const Variant& dependencies) {
            Tv8Object* function = FunctionArgument(dependencies, "topologicalSort");
            // The script function gets one record and answers with that record's dependencies, as
            // an array or as a list. As in sort, the lambda must not outlive this call.
            list->TopologicalSort([&](TRecord* r) {
              const std::vector<TDataRecord*> records =
                  RecordsOfScriptArray(CallWithThis(function, list, {TTypeHelper::ObjectAsVariant(r)}));
              // A vector of TDataRecord pointers does not convert to a vector of TRecord pointers
              // as a whole, so a new one is built from the range, converting element by element.
              return std::vector<TRecord*>(records.begin(), records.end());
            });
            return RefPtr<TDataRecords>(list);
          })
      .Function<bool, std::string>(
          "checkRight",
          [](Tv8Context*, TDataRecords* list, const std::string& right) {
            return list->CheckRightSilent(right, false);
          },
          "checkRight( right: string ): boolean")
      .Property<RefPtr<TDataRecord>>(
          "masterRecord", [](Tv8Context*, TDataRecords* list) { return RefPtr<TDataRecord>(list->GetMasterRecord()); },
          nullptr, "readonly masterRecord: __Record")
      .IndexedProperty<RefPtr<TDataRecord>>(
          [](Tv8Context*, TDataRecords* list, int32_t index) {
            // The range test comes before Get, so reading list[3] of three records gives a null
            // record and does not reach the native list.
            return RefPtr<TDataRecord>(index >= 0 && index < list->Count() ? list->Get<TDataRecord>(index) : nullptr);
          },
          nullptr, [](Tv8Context*, TDataRecords* list) { return list->Count(); },
          [](Tv8Context*, TDataRecords* list, int32_t index) {
            if (index >= 0 && index < list->Count()) list->Delete(index);
          })
      // "add" is left out as well as the recursive pair: the generated "add(): __record" would be
      // inherited by __grantees, whose own "add( nameOrGrantee: string | Grantee, label?: string ):
      // Grantee" tsc --strict then refuses as an incompatible override (TS2416).
      .TypeDefines(JSGenerate_ClassArrayManipulationMethodsTypeDefines("__record", {"add", "findRecursive", "forEachRecursive"}));
}

// In contrast to `__records`, this class has an index setter, so scripts can assign array[i] =
// record. It needs neither a data class nor a session: the constructor takes only a size.
void RegisterRecordArrayChain(Tv8Engine& engine) {
  ScriptClassOf<TDataRecordsArray>(engine, "__record_array")
      .New<int32_t>([](Tv8Context*, const std::string&, void*, const int32_t& size) {
        return New<TDataRecordsArray>(size);
      }, "constructor(size: number)")
      .Function<Variant, Variant>(
          "append",
          [](Tv8Context*, TDataRecordsArray* array, const Variant& record) {
            // A value of a wrong type is refused before the array is touched; otherwise the script
            // gets its own value back.
            array->Append(RecordArgument(record, "append"));
            return record;
          },
          "append( record: __Record ): __Record")
      .Function<void, int32_t>(
          "delete", [](Tv8Context*, TDataRecordsArray* array, const int32_t& index) { array->Delete(index); },
          "delete( index: number ): void")
      .Function<void, Variant>(
          "remove",
          [](Tv8Context*, TDataRecordsArray* array, const Variant& record) {
            array->Remove(RecordArgument(record, "remove"));
          },
          "remove( record: __Record ): void")
      .Function<void>("clear", [](Tv8Context*, TDataRecordsArray* array) { array->Clear(); }, "clear(): void")
      .IndexedProperty<RefPtr<TDataRecord>>(
          [](Tv8Context*, TDataRecordsArray* array, int32_t index) { return RefPtr<TDataRecord>(array->Get(index)); },
          [](Tv8Context*, TDataRecordsArray* array, int32_t index, const RefPtr<TDataRecord>& record) {
            // The binding has already turned the script value into a record pointer, so
            // RecordArgument is not needed here.
            array->Set(index, record.get());
          },
          [](Tv8Context*, TDataRecordsArray* array) { return array->Count(); },
          [](Tv8Context*, TDataRecordsArray* array, int32_t index) { array->Delete(index); },
          "[Symbol.iterator](): Iterator<__Record>")
      .TypeDefine("readonly length: number");
}

}  // namespace velmoran
