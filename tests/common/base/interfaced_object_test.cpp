/*
 * Checks the life of reference-counted objects: New hands them out with count 0, references raise
 * and lower the count, and dropping the last one destroys the object. Helper classes take
 * references to themselves during construction and destruction and report through the test's own
 * variables, because the object may be gone when the result is read. DestroyLog serves the same
 * purpose for tracked objects. The remaining tests cover explicit freeing, release through a
 * variable, variants holding an object, and the base class that does not count at all.
 */
#include "common/base/interfaced_object.h"

#include <gtest/gtest.h>

#include "support/tracked_objects.h"

using namespace velmoran;
using velmoran::testing::DestroyLog;
using velmoran::testing::TTracked;

namespace {

// Hands a reference to itself to a function that takes an interface reference.
class TSelfReferencing : public TInterfacedObject {
public:
  // The temporary reference is dropped before the constructor ends. The count must therefore be
  // above 0 during construction, or that drop would destroy a half-built object; it goes from 1 to
  // 2 and back.
  explicit TSelfReferencing(int32_t* countSeen) { Observe(RefPtr<IBaseInterface>(this), countSeen); }

private:
  static void Observe(RefPtr<IBaseInterface> self, int32_t* countSeen) {
    *countSeen = static_cast<TInterfacedObject*>(self->_obj())->RefCount();
  }
};

// Takes and drops references to itself while being destroyed.
class TSelfReferencingDestructor : public TInterfacedObject {
public:
  explicit TSelfReferencingDestructor(int* destructions, int32_t* countInDestructor)
      : fDestructions(destructions), fCountInDestructor(countInDestructor) {}
  // Dropping again and twice brings the count back to 0 inside the destructor. Without the
  // destroying state this would start a second destruction, which the counter behind fDestructions
  // would show as 2.
  ~TSelfReferencingDestructor() override {
    ++*fDestructions;
    {
      RefPtr<IInterface> again(static_cast<IBaseInterface*>(this));
      RefPtr<IInterface> twice(again);
    }
    *fCountInDestructor = RefCount();
    fDestroyingSeen = IsDestroying();
  }
  // Static so that it can be read after the object is gone.
  static inline bool fDestroyingSeen = false;

private:
  int* fDestructions;
  int32_t* fCountInDestructor;
};

// A class of its own is needed because ClassName is expected to report the derived name.
class TImplements : public TObjectImplements {};

}  // namespace

TEST(InterfacedObjectTest, CountLifeCycle) {
  int32_t seenInConstructor = -1;
  auto* obj = New<TSelfReferencing>(&seenInConstructor);
  EXPECT_EQ(seenInConstructor, 2) << "the constructor's own reference comes on top of 1";
  EXPECT_EQ(obj->RefCount(), 0) << "a new object starts with count 0";
  {
    RefPtr<IInterface> a(static_cast<IBaseInterface*>(obj));
    EXPECT_EQ(obj->RefCount(), 1);
    RefPtr<IInterface> b(a);
    EXPECT_EQ(obj->RefCount(), 2);
    // Both pairs of calls work on the same count as the RefPtrs. Each pair is balanced, leaving 2
    // for b and a to drop; obj dangles once the scope ends.
    EXPECT_EQ(obj->__AddRef(), 3);
    EXPECT_EQ(obj->__Release(), 2);
    EXPECT_EQ(obj->_AddRef(), 3);
    EXPECT_EQ(obj->_Release(), 2);
  }
  // Nothing referenced it at the end of the scope: that was the last reference.
}

TEST(InterfacedObjectTest, LastReleaseDestroysOnceEvenWhenDestructorTakesReferences) {
  int destructions = 0;
  int32_t countInDestructor = -1;
  auto* obj = New<TSelfReferencingDestructor>(&destructions, &countInDestructor);
  obj->__AddRef();
  // The count goes from 1 to 0 and the destructor runs inside this call. From here on only the
  // locals may be read, not obj.
  const int32_t result = obj->__Release();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(destructions, 1);
  EXPECT_EQ(countInDestructor, 0) << "RefCount masks the destroying flag";
  EXPECT_TRUE(TSelfReferencingDestructor::fDestroyingSeen);
}

TEST(InterfacedObjectTest, FreeWhileReferencedIsRefused) {
  DestroyLog log;
  auto* obj = New<TTracked>("a", &log);
  RefPtr<TTracked> ref(obj);
  try {
    // The count is 1 because of ref, so Free has to raise before it destroys anything; otherwise
    // ref would be left pointing at freed memory.
    obj->Free();
    FAIL() << "Free of a referenced object must raise";
  } catch (const EInvalidPointer& e) {
    EXPECT_EQ(e.Message(), "Invalid pointer operation");
  }
  EXPECT_TRUE(log.empty()) << "the object is not destroyed";
  EXPECT_EQ(obj->RefCount(), 1);
  EXPECT_THROW(FreeObject(obj), EInvalidPointer);
  // The two refused calls left the count at 1, so this is the last reference and the normal
  // destruction still takes place.
  ref.reset();
  EXPECT_EQ(log, DestroyLog{"a"});
}

TEST(InterfacedObjectTest, FreeOfUnreferencedObject) {
  DestroyLog log;
  auto* obj = New<TTracked>("a", &log);
  obj->Free();
  EXPECT_EQ(log, DestroyLog{"a"});
}

TEST(InterfacedObjectTest, ReleaseAndNil) {
  DestroyLog log;
  TTracked* none = nullptr;
  ReleaseAndNil(none);
  EXPECT_EQ(none, nullptr);

  // The variable is null before the destructor runs.
  struct TWatcher : TInterfacedObject {
    // Points at the test's own variable, letting the destructor see whether it was already
    // cleared.
    TWatcher** fVar = nullptr;
    bool* fNullInDestructor = nullptr;
    ~TWatcher() override { *fNullInDestructor = (*fVar == nullptr); }
  };
  bool nullInDestructor = false;
  TWatcher* var = New<TWatcher>();
  var->fVar = &var;
  var->fNullInDestructor = &nullInDestructor;
  // New leaves the count at 0, so the variable needs a reference of its own for ReleaseAndNil to
  // drop.
  TInterfacedObject::AddRef(var);
  EXPECT_EQ(var->RefCount(), 1);
  TInterfacedObject::ReleaseAndNil(var);
  EXPECT_EQ(var, nullptr);
  EXPECT_TRUE(nullInDestructor);

  // A variable that is not the last reference only drops one.
  auto* kept = New<TTracked>("kept", &log);
  RefPtr<TTracked> holder(kept);
  TTracked* other = kept;
  TInterfacedObject::AddRef(other);
  // The count goes from 2 to 1: other is cleared, while holder keeps the object alive.
  ReleaseAndNil(other);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(kept->RefCount(), 1);
  EXPECT_TRUE(log.empty());
  TInterfacedObject::AddRef(nullptr);  // a null variable is left alone
}

TEST(InterfacedObjectTest, InterfacesAndAsVariant) {
  auto* obj = New<TTracked>("a", nullptr);
  RefPtr<TTracked> holder(obj);
  IBaseInterface* base = obj;
  EXPECT_EQ(base->_obj(), obj);
  {
    Variant v = obj->AsVariant();
    EXPECT_EQ(v.Type(), varUnknown);
    // One reference is holder's and one is the variant's; the second goes when v leaves the scope,
    // which brings the count back to 1.
    EXPECT_EQ(obj->RefCount(), 2) << "the variant holds a counted reference";
    auto* intf = dynamic_cast<IBaseInterface*>(v.Interface().get());
    ASSERT_NE(intf, nullptr);
    EXPECT_EQ(intf->_obj(), obj);
  }
  EXPECT_EQ(obj->RefCount(), 1);
  EXPECT_TRUE(TInterfacedObject::AsVariant(nullptr).IsEmpty());
  EXPECT_TRUE(TObjectImplements::AsVariant(nullptr).IsEmpty());
}

// The object lives on the stack, so releases must not delete it, even when they outnumber the adds
// as here. The result -1 stands in place of a count.
TEST(InterfacedObjectTest, ObjectImplementsIsNotCounted) {
  TImplements obj;
  EXPECT_EQ(obj._AddRef(), -1);
  EXPECT_EQ(obj._Release(), -1);
  EXPECT_EQ(obj._Release(), -1);
  EXPECT_EQ(obj._obj(), &obj);
  {
    RefPtr<IBaseInterface> ref(&obj);  // taking and dropping references never destroys it
  }
  // The variant does not prolong the object's life. It is declared after obj and so is destroyed
  // before it.
  Variant v = obj.AsVariant();
  EXPECT_EQ(v.Type(), varUnknown);
  EXPECT_EQ(dynamic_cast<IBaseInterface*>(v.Interface().get())->_obj(), &obj);
  EXPECT_EQ(obj.ClassName(), "TImplements");
}
