#include "client/records/classes/data_classes.h"

#include <chrono>

#include "client/records/classes/class_meta_files.h"
#include "client/records/classes/data_class.h"
#include "client/records/core/record_cache_path.h"
#include "common/base/base_error.h"
#include "common/base/date_time.h"
#include "common/base/var_utils.h"
#include "common/services/environment.h"
#include "platform/ascii_text.h"
#include "platform/ini_file.h"

namespace velmoran {

namespace {

constexpr const char* kClassMetasSection = "General";
constexpr const char* kClassMetasKey = "ClassMetasTime";
// The time kept is taken this much before the request, so that a class changed on the
// server while the answer is on its way is fetched again next time rather than missed.
constexpr TDateTime kClassMetasMargin = 5.0 / (24.0 * 60.0);

// Milliseconds since the system started, as the unsigned 32-bit count that wraps.
uint32_t TickCount() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

TDataClass* AsClass(TRecord* record) { return dynamic_cast<TDataClass*>(record); }

}  // namespace

IDataClass* RequireSessionDataClass(TRecordSession* session, const std::string& name, const char* listClass) {
  TDataClasses* classes = session ? session->GetDataClasses() : nullptr;
  TDataClass* found = classes ? classes->GetByName(name) : nullptr;
  if (!found) throw EClientError(listClass, "Create", -1, esError, "The data class " + name + " does not exist.");
  return AsDataClassInterface(found);
}

TDataClasses::TDataClasses(TRecordSession* session, bool allClasses)
    : TDataRecords(session, session->GetChickenEggDataClass(), false), fAllClasses(allClasses) {
  // The list of every class reads without asking the server to filter by the user's rights;
  // the server still applies the session's rights to what it sends.
  if (fAllClasses) SetDisableSecurity(true);
}

RefPtr<TDataClass> TDataClasses::AddClass() { return RefPtr<TDataClass>(static_cast<TDataClass*>(Add().get())); }

TDataClass* TDataClasses::First() const { return TRecords::First<TDataClass>(); }

TDataClass* TDataClasses::Get(int32_t index) const { return TRecords::Get<TDataClass>(index); }

TDataClasses* TDataClasses::SessionList() const { return RecordSession()->GetDataClasses(); }

std::string TDataClasses::CacheDir() { return CacheSubFolder(Environment().CacheRootDir(), "Classes"); }

std::string TDataClasses::ClassMetasFile() { return CacheDir() + "$cache"; }

// ---- Loading --------------------------------------------------------------------------------

void TDataClasses::Load(IData* data) {
  TDataClasses* sessionList = SessionList();
  if (!sessionList || sessionList == this)
    TDataRecords::Load(data);
  else
    LoadShared(*sessionList, data);
  SortByBase();
}

void TDataClasses::LoadShared(TDataClasses& sessionList, IData* data) {
  if (data && data->GetFieldsCount() > 0) {
    int32_t aclColumn = -1;
    const TStrings* names = data->GetFields();
    for (int32_t c = 0; c < names->Count() && aclColumn < 0; ++c)
      if (AsciiSameText(names->Get(c), "ACL")) aclColumn = c;
    for (int32_t row = 0; row < data->GetRecordsCount(); ++row) {
      RefPtr<TDataClass> dataClass(sessionList.GetByID(V2Str(data->GetValue(row, 0))));
      if (!dataClass) {
        // Made and loaded by the session's list, which does not hold it.
        dataClass = RefPtr<TDataClass>(AsClass(sessionList.CreateRecord().get()));
        dataClass->Load(data, row);
        dataClass->SetStatus(usUnmodified);
      }
      if (aclColumn >= 0) {
        // The session's class object takes this list's ACL; its rights are evaluated anew.
        dataClass->SetAcl(TVarUtils::VariantToAnsiString(data->GetValue(row, aclColumn)));
        dataClass->ResetSecurity();
      }
      // The label in the session's language; the session's class object shows it too.
      if (RefPtr<IObjectLocalization> localization = dataClass->Localization()) {
        const int32_t label = DataClass()->FieldIndex(TSystemField::LABEL);
        if (label >= 0)
          dataClass->InternalSetValueByIndex(label, Variant(localization->Get(dataClass->GetLabel())), false);
      }
      Append(dataClass.get(), false, false, false);
    }
  }
  SetOpened(true);
}

void TDataClasses::SortByBase() {
  NamedTopologicalSort([](TRecord* r) { return AsClass(r)->GetName(); },
                       [](TRecord* r) {
                         // A BASE naming no class of the list, or the class itself, is no
                         // dependency (the sort skips both).
                         std::vector<std::string> base;
                         if (std::string name = AsClass(r)->GetBaseClassName(); !name.empty()) base.push_back(name);
                         return base;
                       });
}

// ---- Adding ---------------------------------------------------------------------------------

RefPtr<TRecord> TDataClasses::Add() {
  if (IsSessionList()) return TDataRecords::Add();
  RefPtr<TRecord> added = SessionList()->Add();
  Append(added.get(), false, false, true);
  return added;
}

void TDataClasses::AfterAdd(TRecord* record) {
  TDataRecords::AfterAdd(record);
  TDataClass* added = AsClass(record);
  if (!added) return;
  TDataClass* classOfClasses = added->DataClass();
  const auto set = [&](TSystemField field, const Variant& value) {
    const int32_t index = classOfClasses->FieldIndex(field);
    if (index >= 0) added->InternalSetValueByIndex(index, value, true);
  };
  set(TSystemField::NAME, Variant("CLS" + std::to_string(TickCount())));
  set(TSystemField::LABEL, Variant("New Class"));
  set(TSystemField::FLAGS, Variant(int32_t{0}));
}

RefPtr<TRecord> TDataClasses::CreateRecord() { return New<TDataClass>(RecordSession(), DataClass(), this); }

RefPtr<TRecords> TDataClasses::CreateRecords() { return New<TDataClasses>(RecordSession(), fAllClasses); }

void TDataClasses::Refresh(bool clearCache) {
  if (!IsSessionList()) SessionList()->Refresh(clearCache);
  TDataRecords::Refresh(clearCache);
}

void TDataClasses::Assign(TRecords* source) {
  if (!dynamic_cast<TDataClasses*>(source))
    throw Exception((source ? source->ClassName() : std::string("nil")) + " cannot be assigned to TDataClasses");
  TDataRecords::Assign(source);
}

// ---- Lookups --------------------------------------------------------------------------------

TDataClass* TDataClasses::GetByID(const std::string& id) { return Find<TDataClass>("ID", Variant(id), false); }

TDataClass* TDataClasses::GetByName(const std::string& name) {
  return Find<TDataClass>("NAME", Variant(name), false);
}

TDataClass* TDataClasses::GetByJSName(const std::string& jsName) {
  return Find<TDataClass>("JSNAME", Variant(jsName), false);
}

void TDataClasses::AppendClass(TDataClass* dataClass) { Append(dataClass, false, false, true); }

void TDataClasses::RemoveClass(TDataClass* dataClass) { Remove(dataClass); }

// ---- Metadata of changed classes ------------------------------------------------------------

void TDataClasses::RetrieveClassMetas() {
  const TDateTime serverTime = RecordSession()->op()->ServerTime();
  const TDateTime mark = (serverTime != 0 ? serverTime : NowUTC()) - kClassMetasMargin;
  TIniFile cache(ClassMetasFile());
  // A missing or unreadable time fetches every class.
  TDateTime since = 0;
  if (!TryISO8601ToDate(cache.ReadString(kClassMetasSection, kClassMetasKey, ""), since)) since = 0;
  RefPtr<IClassMetadatas> metas = RecordSession()->op()->DataClassGetMetadata(GetTransaction().get(), nullptr, since);
  if (!metas || metas->Count() == 0) return;
  ForceClassFolder(CacheDir());
  for (int32_t k = 0; k < metas->Count(); ++k) {
    TClassMetadata* item = metas->Get(k);
    // Metadata of a class this list does not hold is skipped.
    if (TDataClass* dataClass = item ? GetByID(item->_id) : nullptr) dataClass->LoadClassMeta(item);
  }
  // Kept only once every class has loaded: a fetch that fails halfway is asked for again.
  cache.WriteString(kClassMetasSection, kClassMetasKey, DateToISO8601(mark));
}

}  // namespace velmoran
