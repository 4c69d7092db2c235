// The services of a run: made once from the command line, holding what the sessions are made
// with and the process's holders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/script_api/global/velmoran_modules.h"
#include "client/script_api/script_interface.h"
#include "programs/velmoran_command/session_creator.h"

namespace velmoran {
namespace {

TEST(ProgramServices, HoldTheCommandLineAndWhatTheSessionsAreMadeWith) {
  const std::vector<std::string> params{"-user", "u", "-langs", "de,fr-CH", "-app", "Demo.Hello"};
  const TClientServices services = ProgramServices(params, ReadCommandLine(params));
  EXPECT_EQ(services.parameters, params);
  // The application's name reaches the application among its arguments, made from the
  // parameters kept here.
  EXPECT_EQ(ApplicationSwitches(services.parameters),
            (std::vector<TSwitch>{{"user", "u"}, {"langs", "de,fr-CH"}, {"app", "Demo.Hello"}}));
  EXPECT_EQ(services.session.languages, "de,fr-CH");
  EXPECT_EQ(services.session.classExporter, &ExportScriptInterface);
  EXPECT_EQ(services.session.contextPreparation, &PrepareDataClassModules);
  const TRecordSessionOptions& records = services.session.records;
  EXPECT_TRUE(records.DocumentFiles && records.DocumentFilesExchange.Export && records.DocumentFilesExchange.Import &&
              records.VersionRevert);
  EXPECT_TRUE(records.ApplicationClasses.Record && records.ApplicationClasses.Records);
  EXPECT_TRUE(records.DocumentFileModules.Signer && records.DocumentFileModules.Converters);
  EXPECT_EQ(services.session.debugger.port, kDefaultDebuggerPort);
  EXPECT_EQ(services.requestTimeout, &TRequestTimeout::Process());
  EXPECT_EQ(&services.Env(), &Environment());
}

TEST(ProgramServices, WithoutLanguagesTheSessionReadsNone) {
  const std::vector<std::string> params{"-user", "u", "-password", "-langs"};
  EXPECT_EQ(ProgramServices(params, ReadCommandLine(params)).session.languages, "");
}

}  // namespace
}  // namespace velmoran
