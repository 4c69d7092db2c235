/*
 * Checks a smart pointer that owns two kinds of object. A plain object is shared among copies of
 * the pointer and freed with the last of them; a counted object carries its own count, to which
 * each pointer adds one reference. Attach and Detach move ownership in and out without changing
 * that count. DestroyLog shows when an object was destroyed, and inner scopes force the pointers
 * to go before the log is compared.
 */
#include "common/base/smart_pointer.h"

#include <gtest/gtest.h>

#include "support/tracked_objects.h"

using namespace velmoran;
using velmoran::testing::DestroyLog;
using velmoran::testing::TPlainTracked;
using velmoran::testing::TTracked;

namespace {

// Has no base class; the value 7 shows that Make really constructed the object.
struct TPlainPod {
  int value = 7;
};

}  // namespace

TEST(SmartPointerTest, PlainObjectFreedOnceWithLastCopy) {
  DestroyLog log;
  {
    TSmartPointer<TPlainTracked> a(new TPlainTracked("p", &log));
    EXPECT_TRUE(a.Assigned());
    TSmartPointer<TPlainTracked> b = a;
    TSmartPointer<TPlainTracked> c;
    c = b;
    EXPECT_EQ(a.get(), c.get());
    a.Release();
    EXPECT_FALSE(a.Assigned());
    EXPECT_TRUE(!a);
    // Two of the three owners have let go, yet the log stays empty because c still holds the
    // object; the end of the scope frees it.
    b.Release();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(c->Name(), "p");
  }
  EXPECT_EQ(log, DestroyLog{"p"});
}

TEST(SmartPointerTest, CountedObjectHoldsOneReference) {
  DestroyLog log;
  auto* obj = New<TTracked>("c", &log);
  {
    TSmartPointer<TTracked> a(obj);
    EXPECT_EQ(obj->RefCount(), 1);
    // Building a second pointer from the raw object is fine here, since the count lives in the
    // object: the constructor, From and AsPtr take it to 1, 2 and 3.
    TSmartPointer<TTracked> b = TSmartPointer<TTracked>::From(obj);
    EXPECT_EQ(obj->RefCount(), 2);
    TSmartPointer<TTracked> c = obj->AsPtr<TTracked>();
    EXPECT_EQ(obj->RefCount(), 3);
    EXPECT_TRUE(a == obj);
    EXPECT_TRUE(a == c);
  }
  EXPECT_EQ(log, DestroyLog{"c"});
}

TEST(SmartPointerTest, AttachTakesOverTheCallersReference) {
  DestroyLog log;
  auto* obj = New<TTracked>("c", &log);
  obj->__AddRef();  // the caller's reference
  TSmartPointer<TTracked> p;
  // Attach adds no reference, so the count stays 1. Constructing p from obj would make it 2, and
  // the caller's reference would never be dropped.
  p.Attach(obj);
  EXPECT_EQ(obj->RefCount(), 1);
  p.Release();
  EXPECT_EQ(log, DestroyLog{"c"});

  // Attach drops what the pointer held before.
  TSmartPointer<TPlainTracked> plain(new TPlainTracked("old", &log));
  plain.Attach(new TPlainTracked("new", &log));
  EXPECT_EQ(log, (DestroyLog{"c", "old"}));
  plain.Release();
  EXPECT_EQ(log, (DestroyLog{"c", "old", "new"}));
}

TEST(SmartPointerTest, DetachPassesTheReferenceToTheCaller) {
  DestroyLog log;
  // Counted: the count is unchanged, the reference now belongs to the caller.
  auto* obj = New<TTracked>("c", &log);
  TSmartPointer<TTracked> p(obj);
  TTracked* detached = p.Detach();
  EXPECT_EQ(detached, obj);
  EXPECT_FALSE(p.Assigned());
  EXPECT_EQ(p.get(), nullptr);
  EXPECT_EQ(obj->RefCount(), 1);
  // After Detach the caller owes this release; without it the object would leak.
  ReleaseAndNil(detached);
  EXPECT_EQ(log, DestroyLog{"c"});

  // Plain: the object survives every copy of the pointer.
  log.clear();
  auto* plainObj = new TPlainTracked("p", &log);
  {
    TSmartPointer<TPlainTracked> a(plainObj);
    TSmartPointer<TPlainTracked> b = a;
    // Detaching through a also ends b's ownership: b goes out of scope without freeing the object,
    // so the test has to delete it.
    EXPECT_EQ(a.Detach(), plainObj);
    EXPECT_FALSE(a.Assigned());
  }
  EXPECT_TRUE(log.empty());
  delete plainObj;

  // An empty pointer only returns its object.
  TSmartPointer<TPlainTracked> empty;
  EXPECT_EQ(empty.Detach(), nullptr);
}

TEST(SmartPointerTest, MakeAndNull) {
  auto pod = TSmartPointer<TPlainPod>::Make();
  EXPECT_EQ(pod->value, 7);
  DestroyLog log;
  {
    auto counted = TSmartPointer<TTracked>::Make("m", &log);
    EXPECT_EQ(counted->RefCount(), 1);
  }
  EXPECT_EQ(log, DestroyLog{"m"});

  TSmartPointer<TPlainPod> none(nullptr);
  EXPECT_FALSE(none.Assigned());
  EXPECT_FALSE(static_cast<bool>(none));
  EXPECT_TRUE(!none);
}

TEST(SmartPointerTest, CountedObjectThroughBaseClassPointer) {
  DestroyLog log;
  auto* obj = New<TTracked>("c", &log);
  {
    // The static type is only TObject, so a wrong choice here would treat the object as plain and
    // leave its count at 0.
    TSmartPointer<TObject> p(obj);  // found to be counted at run time
    EXPECT_EQ(obj->RefCount(), 1);
    auto q = AsPtr<TObject>(obj);
    EXPECT_EQ(obj->RefCount(), 2);
  }
  EXPECT_EQ(log, DestroyLog{"c"});
}

TEST(SmartPointerTest, AsSmartPointerHoldsAnyObject) {
  DestroyLog log;
  auto* counted = New<TTracked>("c", &log);
  auto* plain = new TPlainTracked("p", &log);
  {
    TSmartPointer<TTracked> a = AsSmartPointer(counted);
    EXPECT_EQ(counted->RefCount(), 1);
    EXPECT_EQ(a.get(), counted);
    TSmartPointer<TPlainTracked> b = AsSmartPointer(plain);
    EXPECT_TRUE(b.Assigned());
    EXPECT_EQ(b.get(), plain);
    // The type has to be spelled out, as nullptr gives the template nothing to deduce it from.
    EXPECT_FALSE(AsSmartPointer<TPlainTracked>(nullptr).Assigned());
  }
  // Only the number of entries is checked: one object counted, one plain, each destroyed once.
  EXPECT_EQ(log.size(), 2u);
}
