/*
 * Builds the fixture's session over the recording communication session and gives it a class list
 * that holds the application class; at the end the fixture lets go of the class list before the
 * session it was made with.
 */
#include "app_test_session.h"

#include <utility>

namespace velmoran::test {

AppFixture::AppFixture(int32_t flags)
    : owned(std::make_unique<TAppTestSession>(RefPtr<ISession>(op.get()), nullptr)), session(owned.get()) {
  classes = New<TDataClasses>(&session->RecordGateway(), true);
  session->Classes = classes.get();
  appClass = NewAppClass<TLocalizedClass>(flags);
  classes->AppendClass(appClass.get());
}

velmoran::testing::TOwnedSession AppFixture::SessionReportingTo(TErrorCallback callback) {
  return velmoran::testing::MakeOwnedSession<TAppTestSession>(RefPtr<ISession>(op.get()), std::move(callback));
}

AppFixture::~AppFixture() {
  classes = nullptr;
  owned.reset();
}

}  // namespace velmoran::test
