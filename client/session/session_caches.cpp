// The caches of the session: built on first use, each under its own lock, released at
// logout (session_login.cpp).
#include "client/session/session.h"

namespace velmoran {

TDataClass* TSession::GetChickenEggDataClass() {
  // The class of classes comes with the data class record; until then there is none.
  return fChickenEggDataClass.Get([] { return RefPtr<TDataClass>(); }).get();
}

RefPtr<IDataClass> TSession::GetAppDataClass() {
  // Found in the list of all data classes; while there is none, nothing is found (and so
  // nothing is kept: the next call looks again).
  return fAppDataClass.Get([] { return RefPtr<IDataClass>(); });
}

}  // namespace velmoran
