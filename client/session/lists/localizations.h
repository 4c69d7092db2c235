// The translations of the session's language: TLocalizations, the rows of the localization
// class (LANG, TEXTOBJ, TEXTID, TEXT, ...; the bootstrap class of "$local.def") read for
// one language, grouped by object into TObjectLocalization dictionaries. Any part of the
// client asks the list for the localization of an object (a data class name, an
// application) and that for the translation of a text id (the untranslated text).
//
// Every load groups its rows, sorted or not: rows of an object already known (names
// compared exactly) join its dictionary, and the first translation of a text id stays.
//
// A missing translation answers the text id itself. With the session's localization
// logging on (developer mode) and a script context, each missing id of an object is reported
// once, as a warning whose action ("__addLocalization.js") adds the missing rows.
//
// Ownership: counted; the list holds its object localizations, each knows the session (not
// counted).
//
// Threads: one thread at a time.
#pragma once

#include <map>
#include <set>
#include <string>

#include "client/records/contracts/object_localization.h"
#include "client/records/core/data_record.h"
#include "client/records/list/data_records.h"
#include "common/base/interfaced_object.h"
#include "common/model/grantee_interfaces.h"

namespace velmoran {

class TLocalizations;
class TSessionTypedLists;

// The action of the report of a missing translation ("__addLocalization.js" in the apps
// folder): a script function without arguments that adds the rows of the text id of the
// object; nothing when the session's context cannot make it.
Variant AddLocalizationAction(TSessionTypedLists& session, const std::string& object, const std::string& textId);

class TObjectLocalization : public TInterfacedObject, public IObjectLocalization {
public:
  // session may be null (nothing is reported).
  TObjectLocalization(TSessionTypedLists* session, std::string textObject);

  const std::string& TextObject() const noexcept { return fTextObject; }
  // Adds the translation unless the id has one (the first stays).
  void Add(const std::string& textId, const std::string& text);
  // Adds or replaces the translation.
  void Set(const std::string& textId, const std::string& text);
  void Remove(const std::string& textId);
  bool Exists(const std::string& textId) const;
  size_t Count() const noexcept { return fData.size(); }
  // The translation; the id itself when there is none.
  std::string Get(const std::string& textId) override;

private:
  void ReportMissing(const std::string& textId);

  TSessionTypedLists* fSession;  // not counted
  std::string fTextObject;
  std::map<std::string, std::string> fData;
  std::set<std::string> fAlreadyReported;
};

// One row of the translations: LANG, TEXTOBJ, TEXTID, TEXT, VALID ("T" or "F"), MUSR (the
// user who changed it last) and MDAT (when, UTC).
class TLocalization : public TDataRecord {
public:
  TLocalization(TSessionTypedLists* session, IDataClass* dataClass, IRecordList* records);

  RefPtr<TRecord> CreateRecord() override;
  // The data record's defaults, then MUSR the logged user and MDAT now (UTC) without change
  // marks, and VALID "F".
  void InitDefaultValues() override;

  std::string GetTextLanguage() const;
  void SetTextLanguage(const std::string& value);
  std::string GetTextObject() const;
  void SetTextObject(const std::string& value);
  std::string GetTextId() const;
  void SetTextId(const std::string& value);
  std::string GetText() const;
  void SetText(const std::string& value);
  // VALID as a boolean ("T", "True" or "1" true; "F", empty or anything unreadable false).
  bool GetTextIsValid() const;
  void SetTextIsValid(bool value);
  std::string GetTextModifierID() const;
  TDateTime GetTextModificationDate() const;
  // The user of the session's users whose ID is MUSR, kept once found; null while unknown
  // (looked up again at the next call).
  RefPtr<IUser> GetTextModifier();
  // The list the row belongs to; null for a row outside a translation list.
  TLocalizations* Localizations() const;

private:
  TSessionTypedLists* fOwner;  // not counted
  RefPtr<IUser> fModifier;
};

class TLocalizations : public TDataRecords {
public:
  // Over the data class, or the bootstrap localization class when it is null; archives
  // are never read, whatever searchArchive says (it keeps its place for callers that pass it).
  TLocalizations(TSessionTypedLists* session, IDataClass* dataClass, bool searchArchive = false);

  RefPtr<TRecords> CreateRecords() override;
  RefPtr<TRecord> CreateRecord() override;
  // The base load, then the rows grouped by object.
  void Load(IData* data) override;
  // The object's translations; an empty one is made and kept when it has none.
  RefPtr<TObjectLocalization> ForObject(const std::string& object);
  // The row at the index (EListError outside the list).
  TLocalization* Get(int32_t index) const { return TRecords::Get<TLocalization>(index); }
  // The first row of exactly that object and text id; null when none.
  TLocalization* Get(const std::string& object, const std::string& textId) const;
  size_t ObjectCount() const noexcept { return fClasses.size(); }

private:
  TSessionTypedLists* fOwner;  // not counted
  std::map<std::string, RefPtr<TObjectLocalization>> fClasses;
};

}  // namespace velmoran
