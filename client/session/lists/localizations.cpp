#include "client/session/lists/localizations.h"

#include "client/binding/engine/script_error.h"
#include "client/marshalling/script_calls.h"
#include "client/records/classes/data_class.h"
#include "client/records/contracts/record_session.h"
#include "client/records/grantees/grantees.h"
#include "client/session/roles/caches_and_settings.h"
#include "client/session/roles/script_host.h"
#include "client/session/roles/script_host_objects.h"
#include "client/session/roles/typed_lists.h"
#include "common/base/date_time.h"
#include "common/base/var_utils.h"
#include "common/model/class_fields.h"
#include "common/services/environment.h"

namespace velmoran {

namespace {

RefPtr<IDataClass> LocalizationClass(TSessionTypedLists* session, IDataClass* dataClass) {
  if (dataClass) return RefPtr<IDataClass>(dataClass);
  return RefPtr<IDataClass>(TDataClass::CreateChickenEggLocalization(&session->RecordGateway()).get());
}

std::string TextOf(const TRecord* record, const char* field) { return V2Str(record->GetValueByName(field)); }

}  // namespace

// --- TObjectLocalization

TObjectLocalization::TObjectLocalization(TSessionTypedLists* session, std::string textObject)
    : fSession(session), fTextObject(std::move(textObject)) {}

void TObjectLocalization::Add(const std::string& textId, const std::string& text) { fData.emplace(textId, text); }
void TObjectLocalization::Set(const std::string& textId, const std::string& text) { fData[textId] = text; }
void TObjectLocalization::Remove(const std::string& textId) { fData.erase(textId); }
bool TObjectLocalization::Exists(const std::string& textId) const { return fData.count(textId) != 0; }

namespace {

// Made by the report of a missing translation: a function of the object name and the text id
// that answers the action a host runs on the report (a double-click). The action adds a row
// of the untranslated text in every language the translations have (and "en-US") unless the
// "en-US" row exists; a failing row is logged and the next language tried. The names reach
// the script as arguments, never as script text.
constexpr const char* kAddLocalizationScript = R"((obj, text) => () => {
  try {
    const languages = [];
    for (const row of Localization.selectDistinct(Localization.language))
      if (!languages.includes(row.language)) languages.push(row.language);
    if (!languages.includes("en-US")) languages.push("en-US");
    const existing = Localization.where(Localization.textObject, WhereOperator.Equal, obj)
      .and.where(Localization.textId, WhereOperator.Equal, text)
      .and.where(Localization.language, WhereOperator.Equal, "en-US").select();
    if (existing.length === 0)
      for (const language of languages) {
        try {
          const row = new Localization();
          row.textObject = obj;
          row.textId = text;
          row.text = text;
          row.language = language;
          row.valid = false;
          row.save();
        } catch (e) {
          Velmoran.logInfo(e);
        }
      }
  } catch (e) {
    Velmoran.logInfo(e);
  }
  return true;
})";

}  // namespace

Variant AddLocalizationAction(TSessionTypedLists& session, const std::string& object, const std::string& textId) {
  try {
    auto make = session.ScriptHost().JSEval<RefPtr<Tv8Function>>(Environment().AppsRootDir() + "__addLocalization.js",
                                                                 kAddLocalizationScript);
    if (make) return make->Call<Variant, std::string, std::string>(object, textId);
  } catch (...) {  // the report goes out without an action
  }
  return Variant();
}

std::string TObjectLocalization::Get(const std::string& textId) {
  const auto found = fData.find(textId);
  if (found != fData.end()) return found->second;
  ReportMissing(textId);
  return textId;
}

void TObjectLocalization::ReportMissing(const std::string& textId) {
  if (!fSession || !fSession->CachesAndSettings().EnableLocalizationLogging() ||
      !fSession->ScriptHost().JSContextCreated())
    return;
  if (!fAlreadyReported.insert(textId).second) return;
  fSession->ScriptHost().Error(v8ekWarning,
                               fTextObject + " resource string '" + textId +
                                   "' does not have translation. Double-click to add localization. Use "
                                   "Localization app to translate it.",
                               AddLocalizationAction(*fSession, fTextObject, textId));
}

// --- TLocalization

TLocalization::TLocalization(TSessionTypedLists* session, IDataClass* dataClass, IRecordList* records)
    : TDataRecord(&session->RecordGateway(), dataClass, records), fOwner(session) {}

RefPtr<TRecord> TLocalization::CreateRecord() {
  return RefPtr<TRecord>(New<TLocalization>(fOwner, DataClass(), Records()));
}

void TLocalization::InitDefaultValues() {
  TDataRecord::InitDefaultValues();
  RefPtr<IGrantee> user = fOwner ? fOwner->RecordGateway().GetLoggedUser() : nullptr;
  const auto quietly = [this](const char* field, const Variant& value) {
    const int32_t index = __Fields()->IndexOfName(field);
    if (index >= 0) InternalSetValueByIndex(index, value, false);
  };
  quietly("MUSR", Variant(user ? user->GetID() : std::string()));
  quietly("MDAT", Variant::FromDate(NowUTC()));
  SetTextIsValid(false);
}

std::string TLocalization::GetTextLanguage() const { return TextOf(this, "LANG"); }
void TLocalization::SetTextLanguage(const std::string& value) { SetValueByName("LANG", Variant(value)); }
std::string TLocalization::GetTextObject() const { return TextOf(this, "TEXTOBJ"); }
void TLocalization::SetTextObject(const std::string& value) { SetValueByName("TEXTOBJ", Variant(value)); }
std::string TLocalization::GetTextId() const { return TextOf(this, "TEXTID"); }
void TLocalization::SetTextId(const std::string& value) { SetValueByName("TEXTID", Variant(value)); }
std::string TLocalization::GetText() const { return TextOf(this, "TEXT"); }
void TLocalization::SetText(const std::string& value) { SetValueByName("TEXT", Variant(value)); }
bool TLocalization::GetTextIsValid() const { return V2Bool(GetValueByName("VALID"), false); }
void TLocalization::SetTextIsValid(bool value) { SetValueByName("VALID", Variant(std::string(value ? "T" : "F"))); }
std::string TLocalization::GetTextModifierID() const { return TextOf(this, "MUSR"); }
TDateTime TLocalization::GetTextModificationDate() const { return V2DateTime(GetValueByName("MDAT")); }

RefPtr<IUser> TLocalization::GetTextModifier() {
  // Looked up again when a save or refresh changed the modifier.
  const std::string id = GetTextModifierID();
  if (fModifier && fModifier->GetID() == id) return fModifier;
  fModifier = nullptr;
  if (fOwner) {
    TGrantees* users = fOwner->RecordGateway().GranteeList(1);
    fModifier = RefPtr<IUser>(dynamic_cast<IUser*>(users ? users->GetByID(id) : nullptr));
  }
  return fModifier;
}

TLocalizations* TLocalization::Localizations() const { return dynamic_cast<TLocalizations*>(Records()); }

// --- TLocalizations

TLocalizations::TLocalizations(TSessionTypedLists* session, IDataClass* dataClass, bool /*searchArchive*/)
    : TDataRecords(&session->RecordGateway(), LocalizationClass(session, dataClass).get(), false), fOwner(session) {}

RefPtr<TRecords> TLocalizations::CreateRecords() {
  return RefPtr<TRecords>(New<TLocalizations>(fOwner, DataClass()));
}

RefPtr<TRecord> TLocalizations::CreateRecord() {
  return RefPtr<TRecord>(New<TLocalization>(fOwner, DataClass(), this));
}

void TLocalizations::Load(IData* data) {
  TDataRecords::Load(data);
  // Rows of one object need not come together: each joins its object's dictionary.
  std::string current;
  TObjectLocalization* object = nullptr;
  for (int32_t i = 0; i < Count(); ++i) {
    const TRecord* record = TRecords::Get(i);
    if (!record) continue;
    const std::string name = TextOf(record, "TEXTOBJ");
    // Names are compared exactly, as the dictionary keys them: names that differ only in
    // letter case are objects of their own, each under its own spelling, so that ForObject
    // finds each spelling's translations (grouped under the first spelling, the second
    // spelling's would be out of reach of the name they carry).
    if (!object || name != current) {
      current = name;
      object = ForObject(name).get();
    }
    object->Add(TextOf(record, "TEXTID"), TextOf(record, "TEXT"));
  }
}

RefPtr<TObjectLocalization> TLocalizations::ForObject(const std::string& object) {
  RefPtr<TObjectLocalization>& entry = fClasses[object];
  if (!entry) entry = RefPtr<TObjectLocalization>(New<TObjectLocalization>(fOwner, object));
  return entry;
}

TLocalization* TLocalizations::Get(const std::string& object, const std::string& textId) const {
  for (int32_t i = 0; i < Count(); ++i) {
    TLocalization* record = Get(i);
    if (record && TextOf(record, "TEXTOBJ") == object && TextOf(record, "TEXTID") == textId) return record;
  }
  return nullptr;
}

}  // namespace velmoran
