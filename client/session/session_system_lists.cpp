// TSession: its system lists (the sequence generators, the icons, the translations of its
// language) and the generator script of its context.
#include <exception>
#include <string>
#include <vector>

#include "client/binding/engine/script_error.h"
#include "client/binding/engine/v8_context.h"
#include "client/records/classes/data_classes.h"
#include "client/records/contracts/record_session.h"
#include "client/script_text/js_generators_script.h"
#include "client/script_text/session_startup_scripts.h"
#include "client/session/lists/icons.h"
#include "client/session/lists/localizations.h"
#include "client/session/lists/system_generators.h"
#include "client/records/grantees/grantee.h"
#include "client/session/roles/login_state.h"
#include "client/session/session.h"
#include "common/services/cache.h"
#include "common/services/environment.h"

namespace velmoran {

namespace {

// The read condition of one language: a tag with a region exactly, else every region of it.
void SetLanguageCondition(TLocalizations& list, const std::string& language) {
  RefPtr<ICondition> condition = list.GetCondition();
  // The same list is tried with several languages, so the condition of the previous try has to go
  // first.
  condition->Clear();
  // "de-AT" asks for LANG equal to that tag, "de" for LANG like "de-%", which matches "de-AT" and
  // "de-CH" but not a row whose LANG is plain "de".
  if (language.find('-') != std::string::npos)
    condition->Where("LANG", TConditionOperator::coEqual, Variant(language));
  else
    condition->Where("LANG", TConditionOperator::coLike, Variant(language + "-%"));
}

// The languages of the switch "langs" (its value as the program hands it down), in order,
// empty items left out.
std::vector<std::string> SwitchLanguages(const std::string& value) {
  std::vector<std::string> languages;
  std::string item;
  // The added comma ends the last item, so no step is needed after the loop: "de,,en-US" gives
  // "de" and "en-US". Blanks are kept as part of an item.
  for (const char c : value + ",") {
    if (c != ',') {
      item += c;
      continue;
    }
    if (!item.empty()) languages.push_back(item);
    item.clear();
  }
  return languages;
}

}  // namespace

// Gives null when the session has no data classes or none named kIconClass; otherwise a list
// sorted by NAME that Complete still has to open.
RefPtr<IIconList> TSessionList<IIconList>::Make(TSessionTypedLists& session) {
  TDataClasses* classes = session.RecordGateway().GetDataClasses();
  TDataClass* iconClass = classes ? classes->GetByName(kIconClass) : nullptr;
  if (!iconClass) return nullptr;
  RefPtr<TIcons> icons(New<TIcons>(&session.RecordGateway(), AsDataClassInterface(iconClass)));
  icons->GetSorting()->Add("NAME", "asc");
  return RefPtr<IIconList>(icons.get());
}

void TSessionList<IIconList>::Complete(TSessionTypedLists&, IIconList& list) {
  auto* icons = dynamic_cast<TIcons*>(&list);
  if (!icons) return;
  icons->Open();
  Cache().Exclude(icons->CacheDir());
}

RefPtr<TLocalizations> TSessionList<TLocalizations>::Make(TSessionTypedLists& session) {
  // Needs both a logged-in session and a non-empty language; Complete may still replace that
  // language.
  if (session.LoginState().Language().empty() || !session.LoginState().IsLoggedIn()) return nullptr;
  RefPtr<TLocalizations> list(New<TLocalizations>(&session, nullptr));
  list->GetSorting()->Add("TEXTOBJ", "asc");
  return list;
}

// Chooses the rows by language. For a user with no language of their own, the switch's languages
// are tried in order and the first with any rows becomes the session's language: with "fr,de" and
// only German rows, "fr" opens empty and "de" is kept. Otherwise the session's present language
// decides.
void TSessionList<TLocalizations>::Complete(TSessionTypedLists& lists, TLocalizations& list) {
  // Only the session of these lists chooses its language.
  auto& session = static_cast<TSession&>(lists);
  const TUser* user = session.LoginState().LoggedUser();
  if (user && user->Language().empty()) {
    for (const std::string& language : SwitchLanguages(session.Services().languages)) {
      SetLanguageCondition(list, language);
      list.Close();
      list.Open();
      if (list.Count() > 0) {
        session.fLanguage = language;
        return;
      }
    }
  }
  // Set again even after the loop, because a search without success leaves the last tried language
  // in the condition.
  SetLanguageCondition(list, session.fLanguage);
  list.Close();
  list.Open();
}

RefPtr<TSystemGenerators> TSession::GetSystemGenerators() { return List<TSystemGenerators>(); }

RefPtr<IGenerator> TSession::GetGeneratorByName(const std::string& name) {
  RefPtr<TSystemGenerators> generators = GetSystemGenerators();
  return generators ? generators->GetByName(name) : nullptr;
}

// Without a context this does nothing. Fetching the generators and running their script both
// happen inside the try, so a std::exception from either ends as a warning and the start-up that
// calls this goes on.
void TSession::JSEvaluateGenerators() {
  if (!_js_context) return;
  const auto onError = [this](int32_t kind, const std::string& message, const Variant& data, int32_t depth) {
    Error(kind, message, data, depth);
  };
  try {
    RefPtr<TSystemGenerators> generators = GetSystemGenerators();
    _js_context->Run(TStartupScriptNames::Generators(fServices.Env().AppsRootDir()),
                     JSGenerate_Generators(generators.get(), onError));
  } catch (const std::exception& e) {
    // The classes of the previous evaluation stay in place.
    Error(v8ekWarning, std::string("The generator classes could not be made: ") + e.what());
  }
}

RefPtr<TLocalizations> TSession::GetLocalizations() { return List<TLocalizations>(); }

RefPtr<IObjectLocalization> TSession::GetObjectLocalization(const std::string& object) {
  RefPtr<TLocalizations> localizations = GetLocalizations();
  return RefPtr<IObjectLocalization>(localizations ? localizations->ForObject(object).get() : nullptr);
}

}  // namespace velmoran
