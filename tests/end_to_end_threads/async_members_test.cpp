// Scripts whose asynchronous members share a record, a query and the session with the task
// pool, each installed as an application (in place of Demo.Hello, on a copy of the sample
// folder) and run by the program against an in-process test server. In the ThreadSanitizer
// tree the program is that build's: a row passes when the program ends with 0 and reports no
// race (tests/tsan_libnode.supp holds the engine's own, each with its reason); in the
// sanitizer tree the same rows find a use of freed memory. The results show the order of two
// operations on one object: two saves both settle, the second sends its edit after the
// first's answer and the record is unmodified after them; a save whose record the script
// changes meanwhile leaves that change unsaved and the record modified; one query selected
// twice at once gives two lists equal to a synchronous select, and a query the script changes
// while its select runs answers the list of the query as it was at the call; a record of a
// second session, saved under the program's session after its SessionContext closed, is saved
// through its own session, which the call holds open.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "end_to_end/sample_run.h"
#include "support/temp_env.h"
#include "testserver/request_params.h"
#include "testserver/sample_system.h"
#include "testserver/test_server.h"

using namespace velmoran;
using namespace velmoran::testserver;

namespace {

namespace fs = std::filesystem;

std::string AsciiUpper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

constexpr const char kPassword[] = "async-members-password";
constexpr const char kBom[] = "\xEF\xBB\xBF";

// The application's frame around a row's body (the body reads `a`, the arguments, and
// returns the result).
std::string AppText(const std::string& body) {
  return "import { Customer } from \"class:Customer\";\n"
         "const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));\n"
         "const names = (list) => { const out = []; for (let i = 0; i < list.length; i++) out.push(list[i].name); "
         "return out; };\n"
         "export class Hello extends App {\n"
         "  async run() {\n"
         "    const a = this.args;\n" +
         body +
         "\n  }\n"
         "}\n";
}

struct TRow {
  const char* name;
  const char* body;
  const char* result;  // the result file's text after the byte-order mark
};

// The rows: each the smallest script of one way the pool and the script thread meet.
const TRow kRows[] = {
    {"save2",
     "const r = Customer.where(Customer.name, WhereOperator.Equal, 'Ada Lovelace').select()[0];\n"
     "r.name = 'Ada Byron';\n"
     "await Promise.all([r.saveAsync(), r.saveAsync()]);\n"
     "return { modified: r.isModified, name: r.name };",
     R"({"modified":false,"name":"Ada Byron"})"},
    {"savemut",
     "const r = Customer.where(Customer.name, WhereOperator.Equal, 'Blaise Pascal').select()[0];\n"
     "const n = r.name;\n"
     "r.name = n + ' ';\n"
     "const p = r.saveAsync();\n"
     "r.name = n;\n"
     "await p;\n"
     "const modified = r.isModified;\n"
     "const saved = Customer.where(Customer.id, WhereOperator.Equal, r.id).select()[0].name;\n"
     "r.save();\n"
     "const held = Customer.where(Customer.id, WhereOperator.Equal, r.id).select()[0].name;\n"
     "return { modified, saved, held, after: r.isModified };",
     R"({"modified":true,"saved":"Blaise Pascal ","held":"Blaise Pascal","after":false})"},
    {"qsel2",
     "const q = Customer.where(Customer.name, WhereOperator.Containing, 'a');\n"
     "const [x, y] = await Promise.all([q.selectAsync(), q.selectAsync()]);\n"
     "const z = Customer.where(Customer.name, WhereOperator.Containing, 'a').select();\n"
     "return { same: JSON.stringify(names(x)) === JSON.stringify(names(z)) && "
     "JSON.stringify(names(y)) === JSON.stringify(names(z)), count: z.length };",
     R"({"same":true,"count":2})"},
    {"qsel20",
     "const q = Customer.where(Customer.name, WhereOperator.Equal, 'x');\n"
     "const lists = await Promise.all(Array.from({ length: 20 }, () => q.selectAsync()));\n"
     "return { lists: lists.length, empty: lists.every((l) => l.length === 0) };",
     R"({"lists":20,"empty":true})"},
    {"qselchg",
     "const q = Customer.where(Customer.name, WhereOperator.Containing, 'a');\n"
     "const p = q.selectAsync();\n"
     "q.and.where(Customer.name, WhereOperator.Equal, 'x').orderBy(Customer.name).limit(1);\n"
     "const x = await p;\n"
     "const z = Customer.where(Customer.name, WhereOperator.Containing, 'a').select();\n"
     "return { same: JSON.stringify(names(x)) === JSON.stringify(names(z)), count: x.length };",
     R"({"same":true,"count":2})"},
    {"ctxpop",
     "let c = new SessionContext(new Session(a.system, 'demo', a.password));\n"
     "const p = Customer.selectAsync();\n"
     "c.close();\n"
     "c = null;\n"
     "const list = await p;\n"
     "return { count: list.length };",
     R"({"count":2})"},
    {"savectx",
     "let c = new SessionContext(new Session(a.system, 'demo', a.password));\n"
     "const r = Customer.where(Customer.name, WhereOperator.Equal, 'Ada Lovelace').select()[0];\n"
     "c.close();\n"
     "c = null;\n"
     "r.name = 'Ada Byron';\n"
     "const p = r.saveAsync();\n"
     "globalThis.gc?.();\n"
     "await p;\n"
     "const saved = Customer.where(Customer.name, WhereOperator.Equal, 'Ada Byron').select().length;\n"
     "return { modified: r.isModified, saved };",
     R"({"modified":false,"saved":1})"},
    {"dropsave",
     "(() => { const l = Customer.select(); const r = l[0]; r.name = r.name; r.saveAsync(); })();\n"
     "globalThis.gc?.();\n"
     "await sleep(20);\n"
     "globalThis.gc?.();\n"
     "await sleep(300);\n"
     "return { done: true };",
     R"({"done":true})"},
};

class AsyncMembers : public ::testing::TestWithParam<TRow> {};

// The edits the server received, each as the names of the fields it sent.
std::vector<std::vector<std::string>> EditedFields(const TestServer& server) {
  std::vector<std::vector<std::string>> edits;
  for (const RequestRecord& r : server.Requests()) {
    if (r.path != "/record/edit") continue;
    std::vector<std::string> fields;
    for (const auto& [name, value] : FieldsParam(r, "fields")) fields.push_back(name);
    edits.push_back(fields);
  }
  return edits;
}

TEST_P(AsyncMembers, RunsWithoutARaceAndInOrder) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const TRow& row = GetParam();
  velmoran::testing::TempDir sample;
  fs::copy(SampleFolder(), sample.path(), fs::copy_options::recursive);
  velmoran::testing::WriteFileText((fs::path(sample.path()) / "files/Demo.Hello/index.mjs").string(), AppText(row.body));
  // An administrator: the second session of ctxpop logs in as the same user.
  const auto server = test::StartSampleServer({kPassword, false, true}, sample.path());
  const std::string arguments =
      R"({"system":")" + test::SampleHost(*server) + R"(","password":")" + kPassword + R"("})";
  const auto run = test::RunSampleApp(*server, kPassword, "Demo.Hello", arguments);
  test::ExpectEnded(*run, 0);
  EXPECT_EQ(run->process.errors.find("WARNING: ThreadSanitizer"), std::string::npos) << run->process.errors;
  EXPECT_EQ(run->Result(), std::string(kBom) + row.result) << run->Error();
  if (std::string(row.name) == "save2") {
    // The second save began after the first's answer: it found the name saved and sent only
    // the system values.
    const auto edits = EditedFields(*server);
    ASSERT_EQ(edits.size(), 2u);
    auto sends = [](const std::vector<std::string>& fields, const char* name) {
      for (const std::string& f : fields)
        if (AsciiUpper(f) == name) return true;
      return false;
    };
    EXPECT_TRUE(sends(edits[0], "NAME"));
    EXPECT_FALSE(sends(edits[1], "NAME"));
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, AsyncMembers, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<TRow>& info) { return std::string(info.param.name); });

}  // namespace
