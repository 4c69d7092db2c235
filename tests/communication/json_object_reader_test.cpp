/*
 * Checks the scanner that finds where one JSON object ends in a run of characters, and the reader
 * that takes one such object from a transport. The scanner cases feed text through CloseAt, one
 * character at a time. The reader cases connect to a local test server, send a handwritten
 * handshake and read the reply, then check that bytes behind an object stay in the transport for
 * whoever reads next.
 */
#include "communication/json_object_reader.h"

#include <gtest/gtest.h>

#include "platform/tcp_transport.h"
#include "testserver/test_server.h"

using namespace velmoran;
using namespace velmoran::testserver;

namespace {

// Feeds text and answers where the object closed (-1: not closed).
int CloseAt(TJsonObjectScanner& s, const std::string& text) {
  // Feeding stops at the character for which Put answers true, so text behind the object never
  // reaches the scanner.
  for (size_t i = 0; i < text.size(); ++i)
    if (s.Put(text[i])) return static_cast<int>(i);
  return -1;
}

TEST(JsonObjectScannerTest, FindsTheEndOfOneObject) {
  struct Case {
    std::string input;
    std::string object;  // "" when not complete
  };
  const Case cases[] = {
      {R"({"a":1}{"b":2})", R"({"a":1})"},
      {" \r\n\t{}", "{}"},
      {R"({"a":"}{"})", R"({"a":"}{"})"},
      {R"({"a":"\"}"})", R"({"a":"\"}"})"},
      {R"({"a":"\\"}x)", R"({"a":"\\"})"},
      {R"({"a":{"b":[1,{"c":"]"}]}})", R"({"a":{"b":[1,{"c":"]"}]}})"},
      {R"({"a":{"b":1})", ""},
      {R"({"a":"})", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    TJsonObjectScanner s;
    int end = CloseAt(s, c.input);
    if (c.object.empty()) {
      EXPECT_EQ(end, -1);
    } else {
      // For " \r\n\t{}" the object starts at 4 and is 2 long, so the closing brace is expected at
      // 4 + 2 - 1 = 5.
      EXPECT_EQ(end, static_cast<int>(c.input.find(c.object) + c.object.size() - 1));
      EXPECT_EQ(s.Text(), c.object);
    }
  }
}

TEST(JsonObjectScannerTest, RefusesWhatIsNotAnObject) {
  for (const std::string input : {"x{}", "[1]", "1", "\"{}\""}) {
    SCOPED_TRACE(input);
    TJsonObjectScanner s;
    EXPECT_THROW(CloseAt(s, input), EJsonObjectError);
  }
  // The object below has 14 characters, more than the limit of 8, so it must be refused before it
  // closes.
  TJsonObjectScanner small(8);
  EXPECT_THROW(CloseAt(small, R"({"a":"123456"})"), EJsonObjectError);
  TJsonObjectScanner again;
  CloseAt(again, "{}");
  EXPECT_THROW(again.Put('{'), EJsonObjectError);  // a second object needs Reset
  again.Reset();
  EXPECT_EQ(CloseAt(again, "{}"), 1);
}

TEST(JsonObjectReaderTest, ReadsAHandshakeReplyThatArrivesInTwoWrites) {
  ServerOptions so;
  so.splitHandshakeReply = true;
  TestServer server(so);
  TTransportOptions o;
  o.caFile = server.CaFile();
  TTcpTransport t(o);
  t.Connect("127.0.0.1", server.Port());
  t.SetReadTimeout(10000);
  t.WriteAll(R"(VELmORAn{"clientConnectionID":9})");
  EXPECT_EQ(ReadJsonObject(t), R"({"clientConnectionID":9,"serverConnectionID":1001,"lastConnected":"2025-12-09T12:00:00.000Z"})");
  EXPECT_EQ(t.Buffered(), 0u);
}

TEST(JsonObjectReaderTest, TakesNothingBeyondTheObject) {
  TestServer server;
  Reply r;
  const std::string pushed = R"({"_type":7,"_message":"x}"})";
  // A bare object directly followed by a length-prefixed frame; the brace inside "x}" must not end
  // the object early.
  r.raw = pushed + TestServer::Frame("{}");
  server.SetReply("/keepalive", r);
  TTransportOptions o;
  o.caFile = server.CaFile();
  TTcpTransport t(o);
  t.Connect("127.0.0.1", server.Port());
  t.SetReadTimeout(10000);
  t.WriteAll(R"(VELmORAn{"clientConnectionID":9})");
  ReadJsonObject(t);
  t.WriteAll(TestServer::Frame(R"({"cid":9,"request":"/keepalive"})"));
  uint8_t first;
  ASSERT_TRUE(t.PeekByte(first, 10000));
  EXPECT_EQ(first, '{');
  EXPECT_EQ(ReadJsonObject(t), pushed);
  // The frame is a 4-byte length and the 2 bytes of "{}"; receiving these 6 shows that the object
  // reader consumed none of them.
  EXPECT_EQ(t.ReadExact(6), TestServer::Frame("{}"));
}

}  // namespace
