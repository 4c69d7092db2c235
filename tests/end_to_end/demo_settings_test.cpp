// The sample application Demo.Settings run by the program with "-langs de": typed values in
// the local, session and server stores, an application's settings kept apart from another
// application's, numbers drawn from the server's generators through their classes, the
// translations of the first language that has some, and the icons of the system as statics
// of their collection class, and a note added to the application's record and deleted.
#include <gtest/gtest.h>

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

constexpr const char kPassword[] = "settings-run-password";
constexpr const char kBom[] = "\xEF\xBB\xBF";

// The round trip of one store: every value with its type, a default, a named property and
// a removed key.
std::string RoundTrip() {
  return R"({"count":{"number":42},"ratio":{"number":2.5},"enabled":{"boolean":true},"disabled":{"boolean":false},)"
         R"("when":{"date":"2026-01-02T03:04:05.678Z"},"text":{"string":"grün & \"quoted\""},)"
         R"("missing":{"number":7},"property":{"number":42},"removed":{"undefined":true}})";
}

TEST(DemoSettings, StoresGeneratorsTranslationsAndIcons) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const auto server = test::StartSampleServer({kPassword});
  // "xx" has no translations: the next language, "de", has.
  const auto run = test::RunSampleApp(*server, kPassword, "Demo.Settings", "{}", {"-langs", "xx,de,fr-CH"});
  test::ExpectEnded(*run, 0);
  EXPECT_EQ(run->process.errors, "") << "a normal run writes nothing to standard error";
  EXPECT_EQ(run->Result(),
            std::string(kBom) + R"({"stores":{"local":)" + RoundTrip() + R"(,"session":)" + RoundTrip() +
                R"(,"server":)" + RoundTrip() + "}," +
                R"("apart":{"own":["cleared","blue"],"other":["red","yellow"],"ownKeys":["color"],)"
                R"("otherKeys":["color"],"global":"red"},)"
                R"("generated":{"invoiceClass":"function","name":"Invoice","startWith":1000,"numbers":[1000,1001],)"
                R"("order":["ORD-",7,12],"listed":["Invoice","Order"],)"
                R"("unknown":"Generator Missing does not exist. If you have just created or modified this generator, )"
                R"(please restart the application."},)"
                R"("translated":{"classLabel":"Anwendung","untranslated":"Nothing to translate",)"
                R"("application":"Einstellungen"},)"
                R"("icons":{"folder":"Folder","sheet":"Invoice sheet"},)"
                R"("notes":{"text":"Erste Notiz ✓","creator":"demo","count":1,"after":0}})");

  // The server keeps typed texts; the numbers come from the generator requests.
  std::vector<std::string> updates, draws, languages;
  for (const RequestRecord& request : server->Requests()) {
    if (request.path == "/settings/update") updates.push_back(TextParam(request, "NAME") + "=" + TextParam(request, "VAL"));
    if (request.path == "/generator/next") draws.push_back(TextParam(request, "NAME"));
    if (request.path == "/record/read" && TextParam(request, "CLS") == "SYS$LOCALIZATION")
      languages.push_back(*Param(request, "condition"));
  }
  EXPECT_EQ(updates, (std::vector<std::string>{"Demo.count=#N:42", "Demo.ratio=#F:2.5", "Demo.enabled=#B:True",
                                               "Demo.disabled=#B:False", "Demo.when=#D:2.1.2026 3:04:05.678",
                                               "Demo.text=grün & \"quoted\""}));
  EXPECT_EQ(draws, (std::vector<std::string>{"Invoice", "Invoice", "Order", "Order"}));
  ASSERT_EQ(languages.size(), 2u) << "one read per language until one has translations";
  EXPECT_NE(languages[0].find("xx-%"), std::string::npos) << languages[0];
  EXPECT_NE(languages[1].find("de-%"), std::string::npos) << languages[1];
}

// A run whose language is German and one whose language is English keep and read back the
// same typed values, stored as the same texts: numbers with "." and one date form, whatever
// the language.
TEST(DemoSettings, ValuesReadTheSameWhateverTheLanguage) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const auto server = test::StartSampleServer({kPassword});
  for (const char* language : {"de_DE.UTF-8", "en_US.UTF-8"}) {
    SCOPED_TRACE(language);
    auto run = test::NewAppRun();
    velmoran::testing::WriteFileText(run->in, "{}");
    const size_t before = server->Requests().size();
    run->process = test::RunSample(
        *server,
        {run->home.path(), kPassword, {{"LANGUAGE", ""}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", language}}},
        {"-app", "Demo.Settings", "-in", run->in, "-out", run->out});
    test::ExpectEnded(*run, 0);
    const std::string stores = std::string(kBom) + R"({"stores":{"local":)" + RoundTrip() + R"(,"session":)" +
                               RoundTrip() + R"(,"server":)" + RoundTrip() + "},";
    EXPECT_EQ(run->Result().rfind(stores, 0), 0u) << run->Result();
    std::vector<std::string> updates;
    const std::vector<RequestRecord> requests = server->Requests();
    for (size_t i = before; i < requests.size(); ++i)
      if (requests[i].path == "/settings/update" && TextParam(requests[i], "NAME").starts_with("Demo."))
        updates.push_back(TextParam(requests[i], "NAME") + "=" + TextParam(requests[i], "VAL"));
    EXPECT_EQ(updates, (std::vector<std::string>{"Demo.count=#N:42", "Demo.ratio=#F:2.5", "Demo.enabled=#B:True",
                                                 "Demo.disabled=#B:False", "Demo.when=#D:2.1.2026 3:04:05.678",
                                                 "Demo.text=grün & \"quoted\""}));
  }
}

}  // namespace
