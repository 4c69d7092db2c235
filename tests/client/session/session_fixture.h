// The session tests' fixture: the process-wide cache folders pointed at a folder of the
// test (and put back afterwards), and the answers a server gives to a login: the user's
// row, the groups, and the server information.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/session/session.h"
#include "client/records/grantees/grantee.h"
#include "common/model/named_properties.h"
#include "common/services/environment.h"
#include "support/temp_env.h"

namespace velmoran::test {

// The server information with the version and, when not empty, the system name.
inline RefPtr<INamedProperties> ServerInfoOf(const std::string& version, const std::string& systemName = "") {
  RefPtr<TNamedProperties> info(New<TNamedProperties>());
  info->Add("serverVersion", Variant(version), "");
  if (!systemName.empty()) info->Add("systemName", Variant(systemName), "");
  return RefPtr<INamedProperties>(info.get());
}

inline const std::vector<std::string> kUserFields = {"ID", "NAME", "LABEL", "DSDN", "TYP", "LANG"};
inline const std::vector<std::string> kGroupFields = {"ID", "NAME"};
inline const std::string kAdministrators = kAdministratorsGroupID;
inline const std::string kDevelopers = kDevelopersGroupID;

class SessionFolders : public ::testing::Test {
protected:
  void SetUp() override {
    TOrvEnvironment& env = Environment();
    fSavedDefault = env.CacheRootDirDefault();
    fSavedRoot = env.CacheRootDir();
    fSavedLanguage = env.ApplicationLanguage();
    env.SetCacheRootDirDefault(Documents());
    env.SetCacheRootDir(Documents() + "Velmoran/");
  }
  void TearDown() override {
    TOrvEnvironment& env = Environment();
    env.SetCacheRootDirDefault(fSavedDefault);
    env.SetCacheRootDir(fSavedRoot);
    env.SetApplicationLanguage(fSavedLanguage);
  }
  // The documents folder of the test, with a final "/".
  std::string Documents() const { return fDir.path() + "/"; }

private:
  testing::TempDir fDir;
  std::string fSavedDefault, fSavedRoot, fSavedLanguage;
};

}  // namespace velmoran::test
