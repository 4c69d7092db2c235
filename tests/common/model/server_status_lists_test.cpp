/*
 * Checks three lists that describe a server's state: record locks, logged-in users and planned
 * file transfers. Entries are created through the list, filled by setters or arguments, written as
 * compact JSON and read back into a second list. Fields holding their default value are left out
 * of the text and get that default again on reading, so the tests look at the text and at the
 * values read from it. Lookups by id, resetting through Assign(nullptr) and values beyond 32 bits
 * are covered as well.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/model/file_transfer.h"
#include "common/model/record_lock_info.h"
#include "common/model/user_statistics.h"

using namespace velmoran;

TEST(RecordLockInfos, TextFormAndTolerantReading) {
  RefPtr<TRecordLockInfos> locks(New<TRecordLockInfos>());
  IRecordLockInfo* a = locks->Add();
  // The session id does not appear in the expected text, so it is lost on the way through JSON;
  // reading gives 0.
  a->SetSessionID(77);
  a->SetCls("DOC");
  a->SetID("0000000000000000000000000000000D");
  a->SetUser("anna");
  a->SetComp("PC1");
  a->SetIPAddress("10.0.0.1");
  a->SetLockDate(EncodeDateTime(2024, 5, 1, 12, 30, 5, 123));
  a->SetStatus("X");
  // With just an id set, this entry is written as {"id":"E"}, without empty texts or a date.
  locks->Add()->SetID("E");
  EXPECT_EQ(locks->ToString(),
            R"([{"cls":"DOC","id":"0000000000000000000000000000000D","user":"anna","comp":"PC1",)"
            R"("ipAddress":"10.0.0.1","lockDate":"2024-05-01T12:30:05.123Z","status":"X"},{"id":"E"}])");

  // Reading replaces the content: two entries before, one after.
  locks->FromString(R"([{"cls":"C","id":"I","user":"U"}])");
  ASSERT_EQ(locks->Count(), 1);
  IRecordLockInfo* read = locks->Get(0);
  EXPECT_EQ(read->GetCls(), "C");
  EXPECT_EQ(read->GetUser(), "U");
  EXPECT_EQ(read->GetSessionID(), 0);
  EXPECT_EQ(read->GetLockDate(), NoDate) << "an absent date reads as no date";
}

TEST(RecordLockInfos, DeleteAndLookupCompareExactly) {
  RefPtr<TRecordLockInfos> locks(New<TRecordLockInfos>());
  for (const char* id : {"abc", "ABC", "abc", "x"}) locks->Add()->SetID(id);
  // The explicit std::string selects the lookup by id, next to the one by position.
  EXPECT_EQ(locks->Get(std::string("ABC")), locks->Get(1));
  EXPECT_EQ(locks->Get(std::string("Abc")), nullptr);
  // Removes both entries with this id, the first and the third, and spares "ABC", which differs in
  // case alone.
  locks->Delete(std::string("abc"));
  ASSERT_EQ(locks->Count(), 2);
  EXPECT_EQ(locks->Get(0)->GetID(), "ABC");
  EXPECT_EQ(locks->Get(1)->GetID(), "x");
  locks->Delete(0);
  EXPECT_EQ(locks->Count(), 1);

  RefPtr<TRecordLockInfos> copy(New<TRecordLockInfos>());
  // Assign carries the session id over, which the JSON text does not.
  locks->Get(0)->SetSessionID(5);
  copy->Assign(locks.get());
  ASSERT_EQ(copy->Count(), 1);
  EXPECT_EQ(copy->Get(0)->GetSessionID(), 5);
  // Assigning null resets the entry itself and leaves it in the list; on the list, further down,
  // it removes the entries.
  copy->Get(0)->Assign(nullptr);
  EXPECT_EQ(copy->Get(0)->GetID(), "");
  EXPECT_EQ(copy->Get(0)->GetLockDate(), 0);
  copy->Assign(nullptr);
  EXPECT_EQ(copy->Count(), 0);
}

TEST(LoggedUsers, TextFormAndReset) {
  RefPtr<TLoggedUsers> users(New<TLoggedUsers>());
  ILoggedUserStatistics* u = users->Add();
  u->SetSID(12);
  u->SetID("U1");
  u->SetUserName("anna");
  u->SetLabel("Anna");
  u->SetComputer("PC");
  u->SetIPAddress("::1");
  u->SetLastLoginAt(EncodeDateTime(2024, 1, 2, 3, 4, 5, 6));
  // Too large for a signed 32-bit number, which ends at 2147483647. The zero set next is left out
  // of the text.
  u->SetBytesSent(4000000000u);
  u->SetBytesReceived(0);
  u->SetApplicationType("vel.moran.cmd");
  const std::string text = users->ToString();
  EXPECT_EQ(text, R"([{"sid":12,"id":"U1","userName":"anna","label":"Anna","computer":"PC","ipAddress":"::1",)"
                  R"("lastLoginAt":"2024-01-02T03:04:05.006Z","bytesSent":4000000000,)"
                  R"("applicationType":"vel.moran.cmd"}])");
  RefPtr<TLoggedUsers> back(New<TLoggedUsers>());
  back->FromString(text);
  ASSERT_EQ(back->Count(), 1);
  EXPECT_EQ(back->Get(0)->GetBytesSent(), 4000000000u);
  EXPECT_EQ(back->Get(0)->GetSID(), 12);

  back->Get(0)->Assign(nullptr);
  // The reset value of the session id is -1 and not 0, unlike the empty texts beside it.
  EXPECT_EQ(back->Get(0)->GetSID(), -1);
  EXPECT_EQ(back->Get(0)->GetUserName(), "");
}

TEST(FileTransfer, LargeDataIndexAndSizes) {
  RefPtr<TFileTransfer> plan(New<TFileTransfer>());
  TFileTransferItem* a = plan->AddFile("F1", "a.txt", "H", "", EncodeDate(2024, 2, 3), 0, "AR", 5000000000ull, 3,
                                       "insert", "/tmp/a.txt", TDocumentFileFlags{ffCompressed, ffSigned}, "DOC",
                                       "R1");
  // Same file id as the first entry, but both stay. GetByFileID returns the one added first and
  // compares the case exactly.
  plan->AddFile("F1", "b.txt", "", "", 0, 0, "", 0, 0, "delete", "", {}, "", "");
  EXPECT_EQ(plan->Count(), 2) << "entries are never merged";
  EXPECT_EQ(plan->GetByFileID("F1"), a);
  EXPECT_EQ(plan->GetByFileID("f1"), nullptr);
  EXPECT_EQ(a->fLargeDataIndex, -1);

  EXPECT_EQ(plan->ToString(),
            R"([{"fileID":"F1","fileName":"a.txt","linkClass":"DOC","linkID":"R1","size":5000000000,)"
            R"("archiveID":"AR","build":3,"hash":"H","lastWriteTime":"2024-02-03T00:00:00.000Z",)"
            R"("action":"insert","flags":"[ffCompressed,ffSigned]"},)"
            R"({"fileID":"F1","fileName":"b.txt","action":"delete"}])");
  // Zero is a real index here, so it has to be written although other numbers are left out when
  // zero. The value left out is -1, which stands for no index.
  a->fLargeDataIndex = 0;
  const std::string text = plan->ToString();
  EXPECT_NE(text.find(R"("largeDataIndex":0)"), std::string::npos) << text;

  RefPtr<TFileTransfer> back(New<TFileTransfer>());
  back->FromString(text);
  ASSERT_EQ(back->Count(), 2);
  // The largest unsigned 32-bit number is 4294967295, so a narrower field on either side would
  // change this size.
  EXPECT_EQ(back->Get(0)->fSize, 5000000000ull) << "sizes beyond 32 bits survive";
  EXPECT_EQ(back->Get(0)->fLargeDataIndex, 0);
  EXPECT_EQ(back->Get(1)->fLargeDataIndex, -1) << "an absent index reads as -1";
  EXPECT_TRUE(back->Get(0)->fFlags.Contains(ffSigned));
  EXPECT_EQ(back->Get(0)->fFilePath, "") << "the local path does not travel";
}
