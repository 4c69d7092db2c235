// The caches of the session: built on first use, each under its own lock. The lists are
// released at logout (session_login.cpp); the class of classes stays with the session.
#include "client/records/data_classes.h"
#include "client/session/session.h"
#include "common/services/cache.h"

namespace velmoran {

TDataClass* TSession::GetChickenEggDataClass() {
  return fChickenEggDataClass.Get([this] { return TDataClass::CreateChickenEggDataClass(this); }).get();
}

TDataClasses* TSession::GetDataClasses() {
  if (!fLoggedUser) return nullptr;
  return fDataClasses
      .Get([this] {
        RefPtr<TDataClasses> classes(New<TDataClasses>(this, true));
        classes->Open();
        classes->RetrieveClassMetas();
        Cache().Exclude(classes->CacheDir());
        return classes;
      })
      .get();
}

RefPtr<IDataClass> TSession::GetAppDataClass() {
  // Not found (or no list yet): nothing is kept, so the next call looks again.
  return fAppDataClass.Get([this] {
    TDataClasses* classes = GetDataClasses();
    return RefPtr<IDataClass>(classes ? classes->GetByName("SYS$APP") : nullptr);
  });
}

}  // namespace velmoran
