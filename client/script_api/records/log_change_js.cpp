/*
 * Lets scripts write entries to the change log and read them back. Constructing an entry fills a
 * new log record, saves it at once and hands it to the script, with the attributes stored as JSON
 * text. Reading goes the other way: the entry's changed attributes become plain script objects
 * with numbers a script can use, and its detail entries are handed over as records. Lists of
 * entries can only be read.
 */
#include "client/script_api/records/log_change_js.h"

#include <cctype>
#include <cstdint>
#include <vector>

#include "client/binding/engine/type_helper.h"
#include "client/binding/handles/script_handles.h"
#include "client/marshalling/script_calls.h"
#include "client/marshalling/script_eval.h"
#include "client/records/contracts/record_session.h"
#include "client/script_api/chain/script_class_chain.h"
#include "client/script_api/chain/script_role.h"
#include "common/base/var_utils.h"
#include "common/services/guid.h"
#include "platform/exception.h"

namespace velmoran {

namespace {

// Whether a script value holds nothing to log: null, undefined, an empty array or text.
bool NoAttributes(const Variant& value) {
  if (VarIsNullOrEmptyOrClear(value)) return true;
  // Only the element count matters: [] is nothing to log, but [null] has one element and is
  // logged.
  if (value.IsArray()) return value.ArrayCount() == 0;
  return false;
}

// The value as JSON text, made by the engine's own JSON.stringify.
std::string EngineJson(Tv8Context* context, const Variant& value) {
  // Evaluates to a function that is then called, so the value travels as an argument and need not
  // be written into script text.
  const Variant stringify = Eval<Variant>(context, "__log.attributes", "(o)=> JSON.stringify(o)");
  Tv8Object* function = TTypeHelper::VariantAsObject<Tv8Object>(stringify);
  if (!function) throw Exception("JSON.stringify is not available in this context.");
  // The first argument of JavaScript's `call` is the receiver, so the value has to come second.
  const std::vector<Variant> args{Variant(), value};  // no receiver: the script's global object
  return V2Str(Tv8ObjectHelper::Call<Variant, Variant>(function, "call", args));
}

void SetField(TLogChange& change, const char* field, const Variant& value) {
  change.SetValueByIndex(change.CheckedFieldIndex(field), value);
}

// A value read from the stored JSON as scripts expect it: whole numbers that JSON gave as
// 64-bit integers become plain numbers (an int32 where it fits), not big integers.
Variant ScriptValue(const Variant& value) {
  // Texts, dates, doubles and other types pass unchanged.
  if (value.Type() != varInt64 && value.Type() != varUInt64) return value;
  if (value.Type() == varInt64) {
    // 5 becomes an int32. 3000000000 is above INT32_MAX (2147483647) and becomes a double, which
    // is exact for whole numbers up to 2^53 and rounded beyond that.
    const int64_t whole = value.AsInt64();
    if (whole >= INT32_MIN && whole <= INT32_MAX) return Variant(static_cast<int32_t>(whole));
    return Variant(static_cast<double>(whole));
  }
  // Unsigned values go straight to a double, small ones too; a script sees the same number either
  // way.
  return Variant(value.AsDouble());
}

// Keeps the order of the items. No items give an array of length 0, not null, so scripts can loop
// over the result without a test.
Variant ArrayOf(const std::vector<Variant>& items) {
  Variant array = Variant::CreateArray(varVariant, items.size());
  for (size_t k = 0; k < items.size(); ++k) array.SetElement(k, items[k]);
  return array;
}

}  // namespace

// A script's `new` is itself the write to the log: the entry is saved before the constructor
// returns. The script supplies what happened and to which record, while the id, the time and the
// user are set here.
TLogChange* TLogChangeJS::_new(Tv8Context* context, const std::string& action, const std::string& label,
                               const std::string& recordClass, const std::string& recordId,
                               const Variant& attributes) {
  auto& session = ScriptRole<TRecordSession>(context);
  TDataClass* logClass = TLogChange::DefaultLogClass(&session);
  // One reference while the entry is filled and saved; a failure frees it.
  TLogChange* change = NewReferenced<TLogChange>(&session, AsDataClassInterface(logClass), nullptr);
  try {
    std::string id = NewGuid();
    // The cast matters because tolower is undefined for negative char values.
    for (char& c : id) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    SetField(*change, "ID", Variant(id));
    SetField(*change, "LABEL", Variant(label));
    SetField(*change, "ACTION", Variant(action));
    SetField(*change, "DAT", Variant::FromDate(NowUTC()));
    RefPtr<IGrantee> user = session.GetLoggedUser();
    // Without a logged user the entry is still written, with an empty USR.
    SetField(*change, "USR", Variant(user ? user->GetName() : std::string()));
    SetField(*change, "RCLS", Variant(recordClass));
    SetField(*change, "RID", Variant(recordId));
    // With nothing to log, RATTRS is left unset and does not hold "[]" or "null". An array such as
    // [{name: "A", value: 1}] is stored as the text [{"name":"A","value":1}].
    if (!NoAttributes(attributes)) SetField(*change, "RATTRS", Variant(EngineJson(context, attributes)));
    change->Save();
  } catch (...) {
    change->__Release();
    // Passes on the same exception, so the script's `new` fails with the original error, for
    // example one from Save.
    throw;
  }
  change->_EndConstruction();  // handed over without a reference, as New<T> does
  return change;
}

// Builds new objects on each read, so a script that sets `name` or `value` on one changes neither
// the entry nor the result of the next read.
Variant TLogChangeJS::_attributes(Tv8Context* context, TLogChange* change) {
  ILogAttributes* attributes = change->ChangedAttributes();
  std::vector<Variant> items;
  // The null test in the loop condition lets an entry without attributes fall through to an empty
  // array.
  for (int32_t k = 0; attributes && k < attributes->Count(); ++k) {
    RefPtr<IAttribute> attribute = attributes->Get(k);
    RefPtr<Tv8JsObject> item = Tv8JsObject::New(context);
    item->Set<std::string>("name", attribute->GetName());
    // Old and new value get the same conversion, so a script can compare them with ===, which is
    // false between a big integer and a number.
    item->Set<Variant>("value", ScriptValue(attribute->GetValue()));
    item->Set<Variant>("oldValue", ScriptValue(attribute->GetOldValue()));
    items.push_back(TTypeHelper::ObjectAsVariant(item.get()));
  }
  return ArrayOf(items);
}

// Unlike the attributes, the items are the detail records themselves, not copies made for the
// script.
Variant TLogChangeJS::_details(TLogChange* change) {
  TLogChanges* details = change->DetailChanges();
  std::vector<Variant> items;
  for (int32_t k = 0; details && k < details->Count(); ++k)
    items.push_back(TTypeHelper::ObjectAsVariant(details->Get(k)));
  return ArrayOf(items);
}

// Both properties have no setter and are worked out again on each read, so a script that loops
// over one does well to keep the array.
void RegisterLogChangeChain(Tv8Engine& engine) {
  TClassTemplate& parent = ScriptClass(engine, "__record");
  ScriptClassOf<TLogChange>(engine, "__log")
      .New<std::string, std::string, std::string, std::string, Variant>(
          [](Tv8Context* context, const std::string&, void*, const std::string& action, const std::string& label,
             const std::string& recordClass, const std::string& recordId, const Variant& attributes) {
            return TLogChangeJS::_new(context, action, label, recordClass, recordId, attributes);
          },
          "constructor(action: string, label: string, recordClass: string, recordId: string, attributes: "
          "Attribute[] | AttributeIntf[])")
      .Property<Variant>(
          "attributes", [](Tv8Context* context, TLogChange* change) { return TLogChangeJS::_attributes(context, change); },
          nullptr, "readonly attributes: any[]")
      .Property<Variant>(
          "details", [](Tv8Context*, TLogChange* change) { return TLogChangeJS::_details(change); }, nullptr,
          "readonly details: __log[]")
      .Inherits(parent);
}

// The two nullptr arguments of the indexed property leave out a setter and a deleter.
void RegisterLogChangesChain(Tv8Engine& engine) {
  TClassTemplate& parent = ScriptClass(engine, "__records");
  ScriptClassOf<TLogChanges>(engine, "__logs")
      .New([](Tv8Context*, const std::string& className, void*) -> TLogChanges* {
        RaiseScriptRefusal("Cannot create " + className + " in javascript! Use record.changes property.");
      })
      .IndexedProperty<RefPtr<TLogChange>>(
          [](Tv8Context*, TLogChanges* changes, int32_t index) {
            // In a list of two entries, index 1 gives the last one and index 2 gives null.
            return RefPtr<TLogChange>(index >= 0 && index < changes->Count() ? changes->Get(index) : nullptr);
          },
          nullptr, [](Tv8Context*, TLogChanges* changes) { return changes->Count(); }, nullptr)
      .Inherits(parent);
}

}  // namespace velmoran
