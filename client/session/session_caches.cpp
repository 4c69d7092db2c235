// The caches of the session: built on first use, each under its own lock, released at
// logout (session_login.cpp).
#include "client/session/session.h"

namespace velmoran {

TDataClass* TSession::GetChickenEggDataClass() {
  return fChickenEggDataClass.Get([this] { return TDataClass::CreateChickenEggDataClass(this); }).get();
}

RefPtr<IDataClass> TSession::GetAppDataClass() {
  // Found in the list of all data classes; while there is none, nothing is found (and so
  // nothing is kept: the next call looks again).
  return fAppDataClass.Get([] { return RefPtr<IDataClass>(); });
}

}  // namespace velmoran
