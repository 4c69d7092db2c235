/*
 * Checks how a connection info is written as JSON, read back and copied. Writing leaves out fields
 * at their default, so reading must first reset every field, or values of an earlier reply would
 * survive in a reused object. The tests cover both directions and the assignment from a matching
 * and a foreign object.
 */
#include "communication/connection_info.h"

#include <gtest/gtest.h>

using namespace velmoran;

namespace {

TEST(ConnectionInfoTest, LeavesOutZeroIdsEmptyTextsAndTheFirstConnectReason) {
  TConnectionInfo first;
  EXPECT_EQ(first.ToString(), "{}");
  first.ClientConnectionID = 5;
  first.App = "vel.moran.cmd";
  first.MACAddress = "02-FC-00-00-00-01";
  first.Computer = "pc";
  first.IPAddress = "10.0.0.2";
  first.OS = "Linux 6.1 x86_64 (64-bit)";
  EXPECT_EQ(first.ToString(),
            R"({"clientConnectionID":5,"app":"vel.moran.cmd","MACAddress":"02-FC-00-00-00-01",)"
            R"x("computer":"pc","IPAddress":"10.0.0.2","os":"Linux 6.1 x86_64 (64-bit)"})x");

  TConnectionInfo again;
  again.ClientConnectionID = 5;
  again.ServerConnectionID = 1001;
  again.Reason = crReconnect;
  // The date counts days, with the time as the fraction: 46000 is 9 December 2025 and .5 is noon,
  // written as 12:00 UTC.
  again.LastConnected = 46000.5;
  std::string text = again.ToString();
  EXPECT_EQ(text, R"({"clientConnectionID":5,"serverConnectionID":1001,"reason":"crReconnect",)"
                  R"("lastConnected":"2025-12-09T12:00:00.000Z"})");
  TConnectionInfo back;
  back.FromString(text);
  EXPECT_EQ(back.ServerConnectionID, 1001);
  EXPECT_EQ(back.Reason, crReconnect);
  EXPECT_DOUBLE_EQ(back.LastConnected, 46000.5);
}

TEST(ConnectionInfoTest, ReadingResetsWhatTheReplyDoesNotCarry) {
  TConnectionInfo info;
  info.ClientConnectionID = 5;
  info.ServerConnectionID = 9;
  info.Reason = crReconnect;
  info.Computer = "pc";
  info.LastConnected = 2;
  // The object is filled beforehand so that each field absent from this text shows whether it was
  // reset.
  info.FromString(R"({"refused":true,"refusedReason":"Licence \"full\""})");
  EXPECT_TRUE(info.Refused);
  EXPECT_EQ(info.RefusedReason, "Licence \"full\"");
  EXPECT_EQ(info.ClientConnectionID, 0);
  EXPECT_EQ(info.ServerConnectionID, 0);
  EXPECT_EQ(info.Reason, crConnect);
  EXPECT_EQ(info.Computer, "");
  // Both 0 and NoDate are accepted as "no date".
  EXPECT_FALSE(info.LastConnected != 0 && info.LastConnected != NoDate) << info.LastConnected;

  // Date-times travel as ISO 8601 text in UTC.
  info.FromString(R"({"clientConnectionID":77,"serverConnectionID":1001,"lastConnected":"2025-12-09T12:00:00.000Z"})");
  EXPECT_FALSE(info.Refused);
  EXPECT_EQ(info.ClientConnectionID, 77);
  EXPECT_EQ(info.ServerConnectionID, 1001);
  EXPECT_DOUBLE_EQ(info.LastConnected, 46000.5);
}

TEST(ConnectionInfoTest, AssignCopiesOnlyFromItsOwnKind) {
  TConnectionInfo a;
  a.ClientConnectionID = 1;
  a.ServerConnectionID = 2;
  a.App = "x";
  a.MACAddress = "m";
  a.Computer = "c";
  a.IPAddress = "i";
  a.OS = "o";
  a.Reason = crReconnect;
  a.LastConnected = 3;
  a.Refused = true;
  a.RefusedReason = "r";
  TConnectionInfo b;
  // Comparing the JSON texts covers all the fields set above at once, since none is at its default
  // and so none is left out.
  b.Assign(&a);
  EXPECT_EQ(b.ToString(), a.ToString());
  TPersistent other;
  // Another kind of object is ignored without an error, and the values copied before stay.
  EXPECT_NO_THROW(b.Assign(&other));
  EXPECT_EQ(b.ClientConnectionID, 1);
}

}  // namespace
