// The caches and the lists of the session: built on first use, each under its own lock. The
// lists and the class of classes are released at logout (session_login.cpp).
#include "client/records/classes/data_classes.h"
#include "client/records/classes/data_class.h"
#include "client/session/lists/remarks.h"
#include "client/session/roles/login_state.h"
#include "client/session/session.h"
#include "common/base/session_hold.h"
#include "common/services/cache.h"
#include "common/services/session_settings.h"
#include "common/services/settings.h"
#include "platform/font_names.h"

namespace velmoran {

TDataClass* TSession::GetChickenEggDataClass() {
  if (IsSessionClosed(this)) SessionClosedError();
  return fChickenEggDataClass.Get([this] { return TDataClass::CreateChickenEggDataClass(this); }).get();
}

RefPtr<TDataClasses> TSessionList<TDataClasses>::Make(TSessionTypedLists& session) {
  if (!session.LoginState().IsLoggedIn()) return nullptr;
  return RefPtr<TDataClasses>(New<TDataClasses>(&session.RecordGateway(), true));
}

// Loading the classes reaches the list again through the session (the class list's load,
// the lookups of the definitions): it is filled once it stands as the session's.
void TSessionList<TDataClasses>::Complete(TSessionTypedLists&, TDataClasses& classes) {
  classes.Open();
  classes.RetrieveClassMetas();
  Cache().Exclude(classes.CacheDir());
}

RefPtr<TSessionSettings> TSessionList<TSessionSettings>::Make(TSessionTypedLists&) {
  return RefPtr<TSessionSettings>(New<TSessionSettings>());
}

RefPtr<TRecords> TSession::NewRemarks(TDataRecord* record) { return RefPtr<TRecords>(New<TRemarks>(this, record)); }

TDataClasses* TSession::GetDataClasses() { return List<TDataClasses>().get(); }

TDataClasses* TSession::BuiltDataClasses() { return fLists.Peek<TDataClasses>().get(); }

RefPtr<ISettingsStorage> TSession::SessionSettings() { return RefPtr<ISettingsStorage>(List<TSessionSettings>().get()); }

ISettingsStorage& TSession::LocalSettings() { return Settings(); }

const std::vector<std::string>& TSession::AvailableFonts() {
  if (!fAvailableFonts) fAvailableFonts = InstalledFontFamilies();
  return *fAvailableFonts;
}

RefPtr<IDataClass> TSession::GetAppDataClass() {
  // Not found (or no list yet): nothing is kept, so the next call looks again.
  return fAppDataClass.Get([this] {
    TDataClasses* classes = GetDataClasses();
    return RefPtr<IDataClass>(classes ? classes->GetByName("SYS$APP") : nullptr);
  });
}

}  // namespace velmoran
