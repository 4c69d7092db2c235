// The session's application cache: entries by name, the entry of a path, and the running
// instances, strong while listed.
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "client/application/app/application_cache.h"
#include "support/class_model_helpers.h"

namespace velmoran::test {
namespace {

// A running instance with the creation tick the test gives.
class TTestInstance : public TApplication {
public:
  // Made in the script form (no data class, a class name instead). The tick comes from the test,
  // so orders by age do not hang on the clock.
  TTestInstance(TSessionCachesAndSettings* session, uint32_t tick) : TApplication(session, nullptr, std::string("Sales"), tick) {}
};

RefPtr<TTestInstance> Instance(AppFixture& fx, uint32_t tick) { return New<TTestInstance>(&fx.session->CachesAndSettings(), tick); }

TEST(ApplicationCache, EntriesByNameWithCase) {
  AppFixture fx;
  TApplicationCache& cache = ApplicationCacheOf(&fx.session->ScriptHost());
  EXPECT_EQ(&cache, &ApplicationCacheOf(&fx.session->ScriptHost())) << "one cache per session";
  TApplicationCacheEntry* a = ApplicationCache(&fx.session->ScriptHost(), "a");
  EXPECT_EQ(ApplicationCache(&fx.session->ScriptHost(), "a"), a);
  EXPECT_NE(ApplicationCache(&fx.session->ScriptHost(), "A"), a);
  EXPECT_EQ(a->Application, nullptr);
  EXPECT_EQ(a->Instances.Count(), 0);
  // The 0u is the position of the text: the message must begin with it, and more may follow.
  EXPECT_EQ(ThrownMessage([&] { cache.Get(""); }).find("Cannot query ApplicationCache with empty app name!"), 0u);
}

// A folder holds a path only at a folder boundary. For "Sales/ReportsX/a.js" the folder
// "Sales/Reports" does not count, although the letters match that far, so the shorter "Sales" is
// found.
TEST(ApplicationCache, FindTakesTheLongestFolderHoldingThePathPreferringExactCase) {
  AppFixture fx;
  TApplicationCache& cache = ApplicationCacheOf(&fx.session->ScriptHost());
  cache.Get("Sales")->Application = fx.Stored(kOrdinaryID, "Sales");
  cache.Get("Sales.Reports")->Application = fx.Stored(kOrdinaryID, "Sales.Reports");
  // Find has to pass over an entry whose application yields no folder; if it raised here, the
  // cases below would fail too.
  cache.Get("Broken")->Application = fx.Stored(kOrdinaryID, "../x", "M");  // gives no folder
  cache.Get("Empty");                                                      // no application yet
  // Names that differ only in case: different entries with different folders.
  cache.Get("Foo")->Application = fx.Stored(kOrdinaryID, "Foo");
  cache.Get("foo")->Application = fx.Stored(kOrdinaryID, "foo");
  const std::string apps = fx.Apps();
  const struct {
    std::string path;
    const char* expected;
  } cases[] = {
      {apps + "Sales/Reports/index.mjs", "Sales.Reports"},
      {apps + "Sales/Reports/lib/x.js", "Sales.Reports"},
      {apps + "Sales/index.mjs", "Sales"},
      {apps + "Sales/Reports", "Sales.Reports"},
      {apps + "SalesX/index.mjs", nullptr},
      {apps + "Sales/ReportsX/a.js", "Sales"},
      // Without regard to case, but the folder that holds the path with its exact case wins,
      // even over a longer one that holds it only without case.
      {apps + "sales/index.mjs", "Sales"},
      {apps + "SALES/REPORTS/x.js", "Sales.Reports"},
      {apps + "Sales/reports/x.js", "Sales"},
      {apps + "foo/x.js", "foo"},
      {apps + "Foo/x.js", "Foo"},
      {apps + "FOO/x.js", "Foo"},  // neither exact: the first of equal length
      {apps + "fOO", "Foo"},
      {"/elsewhere/Sales/index.mjs", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    TApplicationCacheEntry* found = cache.Find(c.path);
    // Entries are compared by address. The expected names were all entered above, so Get gives
    // back the existing entry.
    EXPECT_EQ(found, c.expected ? cache.Get(c.expected) : nullptr);
  }
}

TEST(ApplicationCache, InstancesAreStrongWhileListed) {
  AppFixture fx;
  RefPtr<TTestInstance> first = Instance(fx, 1);
  TApplicationInstances& instances = ApplicationInstances(&fx.session->ScriptHost(), "Sales");
  instances.Add(first.get());
  instances.Add(first.get());  // a second view of the same instance
  // One strong count per Add: the same instance added twice stands at 2, and a single Remove
  // brings it to 1 while it stays listed.
  EXPECT_EQ(first->js_strong_counter(), 2);
  EXPECT_TRUE(instances.Remove(first.get()));
  EXPECT_EQ(first->js_strong_counter(), 1);
  EXPECT_EQ(instances.Count(), 1) << "still listed once";
  // Extract unlists the instance but passes its strong count on to the caller, who has to give it
  // back.
  RefPtr<IApplication> extracted = instances.Extract(first.get());
  EXPECT_EQ(extracted.get(), static_cast<IApplication*>(first.get()));
  EXPECT_EQ(first->js_strong_counter(), 1) << "extracting leaves the handle as it is";
  // Once extracted, the instance is unknown to the list: Remove answers false and changes no
  // count.
  EXPECT_FALSE(instances.Remove(first.get()));
  EXPECT_EQ(instances.Extract(first.get()), nullptr);
  // Gives back the count that Extract left standing.
  first->MakeWeak();
}

// Instance a is listed twice under one name and b once under another, so an end that gave back one
// count per instance, or cleared a single name, would leave a counter above 0.
TEST(ApplicationCache, ClearingAndTheContextsEndMakeEveryInstanceWeak) {
  const struct {
    const char* name;
    std::function<void(AppFixture&)> end;
  } cases[] = {
      {"Clear", [](AppFixture& fx) { ApplicationCacheOf(&fx.session->ScriptHost()).Clear(); }},
      {"ContextDestroyed", [](AppFixture& fx) { ApplicationCacheOf(&fx.session->ScriptHost()).ContextDestroyed(); }},
      {"logout", [](AppFixture& fx) { fx.session->Logout(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case gets a fixture of its own, because the end it runs empties the cache or logs the
    // session out.
    AppFixture fx;
    RefPtr<TTestInstance> a = Instance(fx, 1), b = Instance(fx, 2);
    ApplicationInstances(&fx.session->ScriptHost(), "A").Add(a.get());
    ApplicationInstances(&fx.session->ScriptHost(), "A").Add(a.get());
    ApplicationInstances(&fx.session->ScriptHost(), "B").Add(b.get());
    c.end(fx);
    EXPECT_EQ(a->js_strong_counter(), 0);
    EXPECT_EQ(b->js_strong_counter(), 0);
    EXPECT_TRUE(ApplicationInstances(&fx.session->ScriptHost()).empty());
  }
}

// Ticks are 32 bits and wrap, so age is now minus tick, modulo 2^32. With now = 0x100 the ages are
// 0x7FFFFF00 (oldest), 0x110 (beforeWrap), 0xF0 (afterWrap) and 0x10 (latest). Sorting by the bare
// tick would put afterWrap first.
TEST(ApplicationCache, EveryInstanceOnceOldestFirstAcrossTheWrap) {
  AppFixture fx;
  const uint32_t now = 0x100;
  RefPtr<TTestInstance> beforeWrap = Instance(fx, 0xFFFFFFF0u), afterWrap = Instance(fx, 0x10),
                        latest = Instance(fx, 0xF0), oldest = Instance(fx, 0x80000200u);
  TApplicationCache& cache = ApplicationCacheOf(&fx.session->ScriptHost());
  cache.Get("A")->Instances.Add(afterWrap.get());
  cache.Get("A")->Instances.Add(latest.get());
  cache.Get("B")->Instances.Add(beforeWrap.get());
  cache.Get("B")->Instances.Add(afterWrap.get());  // under two names
  cache.Get("C")->Instances.Add(oldest.get());
  cache.Get("C")->Instances.Add(oldest.get());  // twice under one
  const std::vector<RefPtr<IApplication>> listed = cache.ApplicationInstances(now);
  // Six Adds give four results: afterWrap stands under two names and oldest twice under one, yet
  // both are listed once.
  const std::vector<IApplication*> expected = {oldest.get(), beforeWrap.get(), afterWrap.get(), latest.get()};
  ASSERT_EQ(listed.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(listed[i].get(), expected[i]) << i;
  // Takes back the strong counts of the Adds while the session still exists.
  cache.Clear();
}

}  // namespace
}  // namespace velmoran::test
