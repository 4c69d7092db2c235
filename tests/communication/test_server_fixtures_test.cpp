// The test server's fixture files and its class store on the bare wire: what a fixture
// folder loads, how a faulty one is reported, the ACL of class rows for the user of each
// connection, and the class requests it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "communication/json_object_reader.h"
#include "communication/raw_client.h"
#include "support/temp_env.h"
#include "testserver/fixture_loader.h"
#include "testserver/test_server.h"

using namespace velmoran;
using namespace velmoran::testserver;
using velmoran::testing::TempDir;

namespace {

// The ID of the bundled class row that the tests below read and edit. It is there only once
// BundledFixtures() has been loaded into the server.
const std::string kApps = "00000000000000000000000000000002";

// The parent folders are made first, because an ofstream creates the file but not the folders
// above it. Binary mode keeps the bytes as given, so a byte offset named in a fault counts in the
// same text. The stream is a temporary and closes at the end of its statement, which leaves the
// file complete before a test loads the folder.
void Write(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

ServerOptions StoreOptions() {
  ServerOptions options;
  options.store = true;
  return options;
}

// Rows as lines "<ID> <ACL as JSON>", for reading answers on the bare wire.
std::string IdAndAcl(const std::vector<StoredRow>& rows) {
  // Values are JSON, so a text keeps its quotes: ID O1 with the ACL text anna:r gives the line
  // "O1" "anna:r". A row without an ACL field ends in a dash, which tells it apart from an empty
  // ACL, printed as "".
  std::string out;
  for (const auto& row : rows) {
    std::string id, acl = "-";
    for (const auto& [name, json] : row) {
      if (name == "ID") id = json;
      if (name == "ACL") acl = json;
    }
    out += id + " " + acl + "\n";
  }
  return out;
}

// A connection past its handshake that sends requests written by hand.
class RawConnection {
public:
  // The client ID 5 is the cid that Ask sends later. The server's handshake answer has to be read
  // here, or the first Ask would take its bytes for the length field of a frame.
  explicit RawConnection(const TestServer& server) : fT(test::OpenRaw(server)) {
    fT->WriteAll(R"(VELmORAn{"clientConnectionID":5})");
    ReadJsonObject(*fT);
  }
  // The response JSON to a request with these parameters (a ResponseJson results text),
  // followed by its data frame when it has one.
  std::string Ask(const std::string& path, const std::string& params, int64_t tid = 0) {
    // The parameters are pasted between the brackets as they stand, so several are joined by the
    // caller with commas and an empty text gives an empty list. The sid 1001 is the connection ID
    // the test server hands out in its handshake answer.
    fT->WriteAll(TestServer::Frame(R"({"tid":)" + std::to_string(tid) + R"(,"cid":5,"sid":1001,"request":)" +
                                   TestServer::Quote(path) + R"(,"params":[)" + params + "]}"));
    std::string answer = test::ReadRawFrame(*fT);
    // One data frame at most is read, joined to the JSON by a line feed so that a caller can split
    // the two at the first one. If a response announced a second frame, it would stay unread and
    // be taken for the answer to the next request.
    if (answer.find("\"data\":[") != std::string::npos) answer += "\n" + test::ReadRawFrame(*fT);
    return answer;
  }

private:
  // The connection stays open between calls of Ask, so a login sent on it still holds for the
  // requests that follow.
  std::unique_ptr<TTcpTransport> fT;
};

// A request parameter has the same name and value form as a result, so the server's own builder
// for results serves here too. Quote makes the text a JSON string.
std::string Text(const std::string& name, const std::string& text) {
  return TestServer::Result(name, TestServer::Quote(text));
}

TEST(TestServerFixtures, LoadRecordsOfAnyClassAndTheTextsOfTheirClasses) {
  TempDir dir;
  // The class has the ID X1 and the NAME ORDERS on purpose. The folder under classes is matched by
  // the NAME, while the texts found in it are looked up by the ID, as StoredClassTexts("X1") does
  // below.
  Write(dir / "records/SYS$CLASS.json",
        R"([{"ID":"X1","NAME":"ORDERS","MDAT":"2026-05-01T10:00:00Z","ACL":{"anna":"anna:r"}}])");
  // The first row has its ID in second place, to show that loading moves it to the front. The
  // second has a null field, which must be stored as null and not dropped.
  Write(dir / "records/ORDERS.json", R"([{"NAME":"first","ID":"O1","QTY":3},{"ID":"O2","NOTE":null}])");
  Write(dir / "classes/ORDERS/class.xml", "<object/>");
  Write(dir / "classes/ORDERS/script.js", "script");
  TestServer server(StoreOptions());
  server.LoadFixtures(dir.path());

  // Stored values are the JSON of the file, so the texts keep their quotes and the number 3 stands
  // bare. The ID passed for the lookup is the plain text without quotes.
  EXPECT_EQ(server.StoredRecord("ORDERS", "O1"), (StoredRow{{"ID", "\"O1\""}, {"NAME", "\"first\""}, {"QTY", "3"}}))
      << "ID first, the rest in file order";
  EXPECT_EQ(server.StoredRecord("ORDERS", "O2"), (StoredRow{{"ID", "\"O2\""}, {"NOTE", "null"}}));
  const auto row = server.StoredRecord("SYS$CLASS", "X1");
  ASSERT_TRUE(row);
  // ACL is the last field of the class row in the file, so it must be the last one stored. In the
  // store it is still the whole object by user; the choice of one user's entry happens when a
  // connection reads the row.
  EXPECT_EQ(row->back(), (std::pair<std::string, std::string>("ACL", R"({"anna":"anna:r"})")));
  const auto texts = server.StoredClassTexts("X1");
  ASSERT_TRUE(texts);
  EXPECT_EQ(texts->definition, "<object/>");
  EXPECT_EQ(texts->layout, "") << "a missing file is an empty text";
  EXPECT_EQ(texts->script, "script");

  // The bundled set: the four system classes, each with its texts.
  server.LoadFixtures(BundledFixtures());
  for (const char* id : {"00000000000000000000000000000000", "00000000000000000000000000000001",
                         "00000000000000000000000000000002", "00000000000000000000000000000003"}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(server.StoredRecord("SYS$CLASS", id));
    const auto bundled = server.StoredClassTexts(id);
    ASSERT_TRUE(bundled);
    // Just the definition has to have content. Layout and script may be empty, since a class
    // folder without one of these files still loads.
    EXPECT_FALSE(bundled->definition.empty());
  }
  EXPECT_TRUE(server.StoredRecord("ORDERS", "O1")) << "loading adds to what the store holds";
}

// The rows of a class may come one file a row, read in the order of the file names.
TEST(TestServerFixtures, RecordsOfAClassMayComeOneFileARow) {
  TempDir dir;
  // The file names, the order of writing and the IDs disagree on purpose: second.json is written
  // first and holds O1, first.json holds O2. Reading in the order of writing or sorting by ID
  // would put O1 first and fail the comparison below.
  Write(dir / "records/ORDERS/second.json", R"({"ID":"O1","QTY":3})");
  Write(dir / "records/ORDERS/first.json", R"({"NAME":"first","ID":"O2"})");
  Write(dir / "records/ITEMS.json", R"([{"ID":"I1"}])");
  Write(dir / "records/SYS$CLASS/orders.json", R"({"ID":"X1","NAME":"ORDERS","ACL":{"anna":"anna:r"}})");
  Write(dir / "classes/ORDERS/script.js", "script");
  // The folder is read without a server here, because the order of the rows shows in the parsed
  // list but not in a lookup by ID.
  const Fixtures fixtures = ReadFixtures(dir.path());
  // This has to stop the test when the class is absent, as at() would throw on the next line.
  ASSERT_EQ(fixtures.records.count("ORDERS"), 1u);
  EXPECT_EQ(fixtures.records.at("ORDERS"),
            (std::vector<StoredRow>{{{"ID", "\"O2\""}, {"NAME", "\"first\""}}, {{"ID", "\"O1\""}, {"QTY", "3"}}}))
      << "first.json before second.json";

  TestServer server(StoreOptions());
  server.LoadFixtures(dir.path());
  EXPECT_EQ(server.StoredRecord("ORDERS", "O1"), (StoredRow{{"ID", "\"O1\""}, {"QTY", "3"}}));
  EXPECT_TRUE(server.StoredRecord("ITEMS", "I1")) << "the other classes as arrays beside them";
  const auto texts = server.StoredClassTexts("X1");
  ASSERT_TRUE(texts) << "a class row of a row file names the class folder";
  EXPECT_EQ(texts->script, "script");
}

// A faulty fixture folder is reported with the file and the fault, and nothing of it is
// loaded (records/A.json, read first, is sound in every case).
TEST(TestServerFixtures, AFaultyFolderIsReportedAndLoadsNothing) {
  // A class row with the NAME X, so that a folder classes/X is accepted as such. The cases that
  // use it then fail on the entry they are about and not because X names no class.
  const std::string classRow = R"([{"ID":"X","NAME":"X"}])";
  // Each case adds its files to a folder that already holds the sound A.json, and gives a part of
  // the message expected. The offsets count from the start of the text: "[{" breaks off after two
  // characters and is reported at offset 2, "{" at offset 1. Rows of an array count from 1, so the
  // second row without an ID is row 2.
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    const char* fault;
  } cases[] = {
      {"no such folder", {}, "missing: is not a fixture folder"},
      {"invalid JSON", {{"records/B.json", "[{"}}, "B.json: invalid JSON at offset 2"},
      {"not an array", {{"records/B.json", "{}"}}, "B.json: is not an array of rows"},
      {"a row that is no object", {{"records/B.json", "[1]"}}, "B.json: row 1 is not an object"},
      {"a row without an ID", {{"records/B.json", R"([{"ID":"B1"},{"NAME":"x"}])"}}, "B.json: row 2 has no text ID"},
      {"an ID that is no text", {{"records/B.json", R"([{"ID":5}])"}}, "B.json: row 1 has no text ID"},
      {"an ID twice", {{"records/B.json", R"([{"ID":"B1"},{"ID":"B1"}])"}}, "B.json: the ID \"B1\" is there twice"},
      {"a field twice", {{"records/B.json", R"([{"ID":"B1","N":1,"N":2}])"}}, "B.json: row B1 has the field N twice"},
      {"a class row ACL of a number", {{"records/SYS$CLASS.json", R"([{"ID":"X","ACL":5}])"}},
       "SYS$CLASS.json: row X: ACL is neither a text nor an object of texts by user"},
      {"a user's ACL that is no text", {{"records/SYS$CLASS.json", R"([{"ID":"X","ACL":{"anna":1}}])"}},
       "SYS$CLASS.json: row X: the ACL of user anna is not a text"},
      {"a class row MDAT that is no date", {{"records/SYS$CLASS.json", R"([{"ID":"X","MDAT":"yesterday"}])"}},
       "SYS$CLASS.json: row X: MDAT \"yesterday\" is not a date"},
      {"a day the month does not have",
       {{"records/SYS$CLASS.json", R"([{"ID":"X","MDAT":{"type":"date","value":"2026-02-30T00:00:00Z"}}])"}},
       "is not a date"},
      {"a class folder that no class row names", {{"classes/ORDERS/class.xml", "<object/>"}},
       "ORDERS: names no class"},
      {"an unexpected file of a class", {{"records/SYS$CLASS.json", classRow}, {"classes/X/notes.txt", ""}},
       "notes.txt: is not one of class.xml, layout.js and script.js"},
      {"a records file of another kind", {{"records/notes.txt", "[]"}}, "notes.txt: is not a <CLASS>.json file"},
      {"a file among the class folders", {{"records/SYS$CLASS.json", classRow}, {"classes/X", ""}},
       "X: is not a class folder"},
      {"a file in place of the class folders", {{"classes", ""}}, "classes: is not a folder"},
      {"a row file of invalid JSON", {{"records/B/b1.json", "{"}}, "b1.json: invalid JSON at offset 1"},
      {"a row file that is no object", {{"records/B/b1.json", R"([{"ID":"B1"}])"}}, "b1.json: the row is not an object"},
      {"a row file without an ID", {{"records/B/b1.json", R"({"NAME":"x"})"}}, "b1.json: the row has no text ID"},
      {"an ID in two row files", {{"records/B/b1.json", R"({"ID":"B1"})"}, {"records/B/b2.json", R"({"ID":"B1"})"}},
       "b2.json: the ID \"B1\" is the one of b1.json"},
      {"a field twice in a row file", {{"records/B/b1.json", R"({"ID":"B1","N":1,"N":2})"}},
       "b1.json: row B1 has the field N twice"},
      {"a class row file with a bad ACL", {{"records/SYS$CLASS/x.json", R"({"ID":"X","ACL":5})"}},
       "x.json: row X: ACL is neither a text nor an object of texts by user"},
      {"a file of another kind among the row files", {{"records/B/notes.txt", "{}"}},
       "notes.txt: is not a <ROW>.json file of one row"},
      {"a folder among the row files", {{"records/B/more/b1.json", R"({"ID":"B1"})"}},
       "more: is not a <ROW>.json file of one row"},
      {"a class both as a file and as a folder", {{"records/B/b1.json", R"({"ID":"B1"})"}, {"records/B.json", "[]"}},
       "B.json: gives the records of B a second time"},
  };
  // One server takes all the cases, so a row that slipped in from one faulty folder would also be
  // noticed by the checks of the cases after it.
  TestServer server(StoreOptions());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Write(dir / "records/A.json", R"([{"ID":"A1"}])");
    for (const auto& [file, text] : c.files) Write(dir / file, text);
    // The case without files loads a path that does not exist. Its A.json is written all the same,
    // but beside that path, in the folder above it.
    const std::string folder = c.files.empty() ? dir / "missing" : dir.path();
    try {
      server.LoadFixtures(folder);
      // Reached only when loading did not throw. The failure is recorded without leaving the loop,
      // so the remaining cases still run.
      ADD_FAILURE() << "not reported";
    } catch (const FixtureError& e) {
      // The fault is searched for anywhere in the message, since the path of the file comes before
      // it.
      EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << e.what();
      // rfind with position 0 can match at the very start only, so this checks that the message
      // begins with the prefix and the folder that was loaded.
      EXPECT_EQ(std::string(e.what()).rfind("test server fixtures: " + folder, 0), 0u) << e.what();
    }
    // A1 comes from the sound file read before the faulty one. Finding it would mean that rows
    // enter the store while the folder is still being read, instead of after all of it has passed.
    EXPECT_FALSE(server.StoredRecord("A", "A1"));
    EXPECT_FALSE(server.StoredRecord("SYS$CLASS", "X"));
  }
}

// Each connection reads the class rows with the ACL of its own user: the NAME of its login,
// else the user the test set; rows of other classes come as stored.
TEST(TestServerFixtures, ClassRowsCarryTheAclOfEachConnectionsUser) {
  TestServer server(StoreOptions());
  server.LoadFixtures(BundledFixtures());
  // With this encoder the data frame of a read is plain lines of ID and ACL, which the cases can
  // compare as text.
  server.SetRowEncoder(IdAndAcl);
  // The user for connections that have sent no login. It must not show in the rows of anna or
  // bert.
  server.SetLoggedUser("root");
  // This ACL has the same form as that of a class row but belongs to another class, so anna must
  // get the whole object back and not her entry.
  server.PutRecord("ORDERS", {{"ID", "\"O1\""}, {"ACL", R"({"anna":"anna:r"})"}});
  // All three connections are open at once, so a user kept for the server as a whole, and not for
  // each connection, would give wrong rows in at least one case.
  RawConnection anna(server), unnamed(server), bert(server);
  anna.Ask("/login", Text("NAME", "anna"));
  bert.Ask("/login", Text("NAME", "bert"));
  // Thirty zeros and the two digits added in the cases make up the 32 digits of a bundled class
  // ID.
  const std::string zeros(30, '0');
  const std::string classes = Text("CLS", "SYS$CLASS");
  const struct {
    const char* name;
    // A reference, because a RawConnection owns its transport and cannot be copied. The
    // connections are declared before the table and so outlive it.
    RawConnection& connection;
    std::string params;
    std::string path;
    // The expected data frame, one line a row. A user without an entry in a row's ACL gets an
    // empty text, as anna does for the class ending in 03 and bert for all four.
    std::string rows;
  } cases[] = {
      {"anna's login", anna, classes, "/record/read",
       "\"" + zeros + "00\" \"anna:r\"\n\"" + zeros + "01\" \"anna:r\"\n\"" + zeros + "02\" \"anna:r,c,w\"\n\"" + zeros +
           "03\" \"\"\n"},
      {"no login: the user set", unnamed, classes, "/record/read",
       "\"" + zeros + "00\" \"root:Full\"\n\"" + zeros + "01\" \"root:Full\"\n\"" + zeros + "02\" \"root:Full\"\n\"" +
           zeros + "03\" \"root:Full\"\n"},
      {"a user no row names", bert, classes, "/record/read",
       "\"" + zeros + "00\" \"\"\n\"" + zeros + "01\" \"\"\n\"" + zeros + "02\" \"\"\n\"" + zeros + "03\" \"\"\n"},
      {"one class row", unnamed, classes + "," + Text("ID", kApps), "/record/get", "\"" + kApps + "\" \"root:Full\"\n"},
      {"another class", anna, Text("CLS", "ORDERS"), "/record/read", "\"O1\" {\"anna\":\"anna:r\"}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string answer = c.connection.Ask(c.path, c.params);
    // Ask adds a line feed only when a data frame came. Without this check npos + 1 would wrap to
    // 0, and the whole response would be compared with the rows.
    ASSERT_NE(answer.find('\n'), std::string::npos) << answer;
    // The first line feed is the one Ask put between response and frame; those after it belong to
    // the rows.
    EXPECT_EQ(answer.substr(answer.find('\n') + 1), c.rows);
  }
}

// Class requests with values the store cannot take are refused with the reason and change
// nothing; texts arrive as byte arrays (hexadecimal) or as texts.
TEST(TestServerFixtures, ClassRequestsWithBadValuesAreRefused) {
  TestServer server(StoreOptions());
  server.LoadFixtures(BundledFixtures());
  // The state before the refused requests, for comparing afterwards. Both values are optional, and
  // the texts are dereferenced further down, hence the assertion that they exist.
  const auto before = server.StoredClassTexts(kApps);
  const auto rowBefore = server.StoredRecord("SYS$CLASS", kApps);
  ASSERT_TRUE(before && rowBefore);
  RawConnection raw(server);
  const std::string apps = Text("ID", kApps);
  // Builds a parameter holding a byte array in the form the server reads: an object with its kind,
  // its element type and the bytes as hexadecimal digits, two for each byte.
  auto bytes = [](const std::string& name, const std::string& hex) {
    return TestServer::Result(name, R"({"kind":"array","type":"byte","value":)" + TestServer::Quote(hex) + "}");
  };
  const struct {
    const char* name;
    std::string path;
    std::string params;
    // Zero stands for a request outside a transaction. The one case with 9 names a transaction
    // that was not started, so it is refused for that although it has no parameters.
    int64_t tid;
    const char* reason;
  } cases[] = {
      {"a time that is no date", "/dataclass/metadata", Text("MDAT", "yesterday"), 0, "is not a date"},
      {"a transaction that is not open", "/dataclass/metadata", "", 9, "Transaction 9 is not open"},
      {"a script of a number", "/dataclass/edit", apps + "," + TestServer::Result("SCRIPT", "5"), 0,
       "is neither a text nor a byte array"},
      {"bytes that are no hexadecimal digits", "/dataclass/edit", apps + "," + bytes("definition", "4G"), 0,
       "is neither a text nor a byte array"},
      {"an odd number of digits", "/dataclass/edit", apps + "," + bytes("layout", "414"), 0,
       "is neither a text nor a byte array"},
      {"an array of another type", "/dataclass/edit",
       apps + "," + TestServer::Result("SCRIPT", R"({"kind":"array","type":"int","value":"41"})"), 0,
       "is neither a text nor a byte array"},
      {"an add without an ID", "/dataclass/add", "", 0, "needs a text"},
  };
  // All cases use one connection, which also shows that a refusal leaves it usable for the next
  // request.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string answer = raw.Ask(c.path, c.params, c.tid);
    // A refusal arrives as an ordinary response with the result success set to false and the
    // reason in its text. The connection is not closed and no data frame follows.
    EXPECT_NE(answer.find(R"({"name":"success","value":false})"), std::string::npos) << answer;
    EXPECT_NE(answer.find(c.reason), std::string::npos) << answer;
  }
  // Compared once after all the cases, so a change made by any of them would show here.
  EXPECT_EQ(server.StoredRecord("SYS$CLASS", kApps), rowBefore);
  EXPECT_EQ(server.StoredClassTexts(kApps)->definition, before->definition);

  // The edit that must succeed, as a contrast to those refused. The definition goes as bytes, with
  // upper and lower case digits mixed, and the script as a text. The eight digits are four bytes,
  // the four characters expected of the definition below. No layout is sent.
  raw.Ask("/dataclass/edit", apps + "," + bytes("definition", "3C6F2F3e") + "," + Text("SCRIPT", "plain"));
  const auto after = server.StoredClassTexts(kApps);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->definition, "<o/>");
  EXPECT_EQ(after->layout, before->layout) << "a text not sent is kept";
  EXPECT_EQ(after->script, "plain");
}

}  // namespace
