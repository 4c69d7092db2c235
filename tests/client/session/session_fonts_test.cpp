// The font names the session offers: fontconfig's families until a host gives its own, which
// the session keeps across logins.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/session/recording_session.h"
#include "client/session/session.h"
#include "platform/font_names.h"

using namespace velmoran;

namespace {

TEST(SessionFonts, TheHostsNamesReplaceFontconfigsAndOutlastALogout) {
  RefPtr<test::TRecordingSession> op = New<test::TRecordingSession>();
  auto session = std::make_unique<TSession>(RefPtr<ISession>(op.get()), nullptr);
  EXPECT_EQ(session->AvailableFonts(), InstalledFontFamilies());
  const std::vector<std::string> host = {"Host Sans", "@Host Vertical"};
  session->SetAvailableFonts(host);
  EXPECT_EQ(session->AvailableFonts(), host);
  session->Logout();
  EXPECT_EQ(session->AvailableFonts(), host) << "the host's names are not a cache of the login";
}

}  // namespace
