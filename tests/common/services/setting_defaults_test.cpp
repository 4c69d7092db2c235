#include "common/services/setting_defaults.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/temp_env.h"

using namespace velmoran;
using velmoran::testing::ScopedEnv;

// The secret settings leave the environment at start-up and are still read from memory;
// a setting that is no secret stays where it is.
TEST(SettingDefaults, SecretsAreTakenOutOfTheEnvironment) {
  ScopedEnv env{{"VELMORAN_OPENAI_TOKEN", "token-from-the-environment"},
                {"VELMORAN_OPENAI_HOST", "host.example:8443"},
                {"VELMORAN_SOME_PASSWORD", "pass-from-the-environment"}};
  TakeSecretSettings();
  EXPECT_EQ(std::getenv("VELMORAN_OPENAI_TOKEN"), nullptr);
  EXPECT_EQ(ReadBuiltInSetting(kOpenAITokenSetting), "token-from-the-environment");
  ASSERT_NE(std::getenv("VELMORAN_OPENAI_HOST"), nullptr);
  EXPECT_EQ(ReadBuiltInSetting(kOpenAIHostSetting), "host.example:8443");

  EXPECT_EQ(TakeEnvironmentVariable("VELMORAN_SOME_PASSWORD"), "pass-from-the-environment");
  EXPECT_EQ(std::getenv("VELMORAN_SOME_PASSWORD"), nullptr);
  EXPECT_EQ(TakeEnvironmentVariable("VELMORAN_SOME_PASSWORD"), std::nullopt);

  for (const TSettingDefault* setting : {&kPasswordKeySetting, &kPasswordIVSetting, &kFileKeySetting})
    EXPECT_TRUE(setting->Secret) << setting->Name;
  EXPECT_FALSE(kOpenAIHostSetting.Secret);

  // An empty value taken later gives the setting back to the environment and the registry.
  env.Set("VELMORAN_OPENAI_TOKEN", "");
  TakeSecretSettings();
  EXPECT_EQ(ReadBuiltInSetting(kOpenAITokenSetting), "");
}
