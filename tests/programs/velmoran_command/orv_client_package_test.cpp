// The client object's NewPackage: a new package of its session, not yet given a mode.
#include <gtest/gtest.h>

#include <memory>

#include "client/application/packages/package.h"
#include "common/contracts/fakes/fake_session.h"
#include "platform/main_thread_queue.h"
#include "programs/velmoran_command/orv_client.h"
#include "support/main_thread_reset.h"

namespace velmoran {
namespace {

// The expected version "0.0.1", the empty name and the zero counts are what a package holds before
// anyone sets anything on it.
TEST(OrvClientPackage, NewPackageIsAFreshPackageOfTheSession) {
  MainThreadQueue::SetMainThread();
  {
    // The inner block destroys the packages, the client and the fake before the queue is drained
    // and the main thread reset below.
    RefPtr<fakes::TFakeSession> fake(New<fakes::TFakeSession>());
    // The factory hands out the same fake each time it is called, and the null second argument
    // leaves the client without an error callback.
    TOrvClient client([&] { return RefPtr<ISession>(fake.get()); }, nullptr);
    RefPtr<IPackage> first = client.NewPackage();
    RefPtr<IPackage> second = client.NewPackage();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    auto* package = dynamic_cast<TPackage*>(first.get());
    ASSERT_NE(package, nullptr);
    // Pointer equality: the package refers to the client's own session object, not to one that
    // merely looks the same.
    EXPECT_EQ(package->Session(), &client.Roles().CachesAndSettings());
    EXPECT_EQ(first->GetMode(), kPackageModeNone);
    EXPECT_EQ(first->GetVersion(), "0.0.1");
    EXPECT_EQ(first->GetName(), "");
    EXPECT_EQ(first->ClassCount(), 0);
    EXPECT_EQ(first->AppCount(), 0);
  }
  MainThreadQueue::Drain();
  velmoran::testing::ResetMainThread();
}

}  // namespace
}  // namespace velmoran
