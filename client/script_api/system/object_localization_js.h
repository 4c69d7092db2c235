// The script class ObjectLocalization over TObjectLocalizationJS: the translations of one
// object's texts (a data class named by its database name, an application) in the session's
// language. The module generated for each data class keeps one per class; its `__(textId)`
// answers the translation, else the text id itself. A session that reads no translations
// (no language) has none.
//
// Ownership: the wrapper holds a reference on the translations.
// Threads: the engine's thread.
#pragma once

#include <string>

#include "client/records/contracts/object_localization.h"
#include "common/base/v8_object.h"

namespace velmoran {

class Tv8Context;
class Tv8Engine;

class TObjectLocalizationJS : public Tv8Object {
public:
  explicit TObjectLocalizationJS(RefPtr<IObjectLocalization> data);

  // The constructor's routine: the translations of the session's class named obj.
  static TObjectLocalizationJS* _new(Tv8Context* context, const std::string& obj);
  // The translation of the text id; the text id itself without one.
  std::string _get(const std::string& textId) const;

private:
  RefPtr<IObjectLocalization> _data;
};

// The constructor and members of ObjectLocalization, whose class the engine has already.
void RegisterObjectLocalizationChain(Tv8Engine& engine);

}  // namespace velmoran
