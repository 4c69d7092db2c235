/*
 * Gives scripts a lookup of one object's translated texts. The constructor picks the table through
 * the session behind the script context, and each later "__" call reads that table. A wrapper may
 * hold no table, and then it echoes text ids.
 */
#include "client/script_api/system/object_localization_js.h"

#include <utility>

#include "client/records/classes/data_class.h"
#include "client/records/classes/data_classes.h"
#include "client/records/contracts/record_session.h"
#include "client/script_api/chain/script_class_chain.h"
#include "client/script_api/chain/script_role.h"

namespace velmoran {

TObjectLocalizationJS::TObjectLocalizationJS(RefPtr<IObjectLocalization> data) : _data(std::move(data)) {}

TObjectLocalizationJS* TObjectLocalizationJS::_new(Tv8Context* context, const std::string& obj) {
  // A data class answers its own table; any other object (an application, ...) the
  // session's translations of that name; none while the session reads no translations.
  auto& session = ScriptRole<TRecordSession>(context);
  // The session may have no data classes; the name then goes straight to the session's own lookup.
  TDataClasses* classes = session.GetDataClasses();
  if (TDataClass* dataClass = classes ? classes->GetByName(obj) : nullptr)
    return New<TObjectLocalizationJS>(dataClass->Localization());
  // Reached only when no data class has the name. A data class without a table does not fall
  // through to here: its wrapper stays empty.
  return New<TObjectLocalizationJS>(session.GetObjectLocalization(obj));
}

std::string TObjectLocalizationJS::_get(const std::string& textId) const {
  // Without a table, _get("Save") answers "Save".
  return _data ? _data->Get(textId) : textId;
}

void RegisterObjectLocalizationChain(Tv8Engine& engine) {
  ScriptClassOf<TObjectLocalizationJS>(engine, "ObjectLocalization")
      .New<std::string>([](Tv8Context* context, const std::string&, void*,
                           const std::string& obj) { return TObjectLocalizationJS::_new(context, obj); },
                        "constructor( obj: string ) ")
      .Function<std::string, std::string>(
          "__", [](Tv8Context*, TObjectLocalizationJS* localization, const std::string& textId) {
            return localization->_get(textId);
          },
          "__( textId: string ): string");
}

}  // namespace velmoran
