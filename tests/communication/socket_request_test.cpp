/*
 * Checks the client side of the framed JSON protocol by running requests and responses against a
 * local TestServer over a TCP connection. A typical test queues a Reply for a path, sends a
 * request, lets a TSocketResponse receive the answer, then compares what the server recorded or
 * what the response holds. The fixture owns the server, the connection and the request mappings,
 * and performs the connection handshake before the test body runs. Failure tests also check
 * whether the connection was closed, because a half-read frame would leave later reads out of
 * step. Two tests at the end need no server.
 */
#include "communication/socket_request.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "common/base/interfaced_object.h"
#include "communication/json_object_reader.h"
#include "communication/request_mappings.h"
#include "communication/request_table.h"
#include "platform/tcp_transport.h"
#include "testserver/test_server.h"

#include "allocation_probe.h"
#include "support/scoped_request_mappings.h"

using namespace velmoran;
using namespace velmoran::testserver;

namespace {

// Reference counted through TInterfacedObject, so tests hold it in a RefPtr and pass the raw
// pointer to requests and responses.
class RecordingDiagnostics : public TInterfacedObject, public virtual ISessionDiagnostics {
public:
  struct Entry {
    bool sent;
    std::string frame, path, text;
  };
  std::vector<Entry> entries;
  void OnSend(TStream* frame, const std::string& path, const std::string& text) override {
    // ReadRest copies the frame's content into a string, so the entry can be compared after the
    // callback has returned.
    entries.push_back({true, frame->ReadRest(), path, text});
  }
  void OnReceive(TStream* frame, const std::string& path, const std::string& text) override {
    entries.push_back({false, frame->ReadRest(), path, text});
  }
};

class SocketRequestTest : public ::testing::Test {
protected:
  // Declared before the server and the transport, so by member order it is built first and
  // destroyed last; requests in flight do not outlive it.
  velmoran::testing::ScopedRequestMappings fMappings;
  void SetUp() override {
    TTransportOptions o;
    o.caFile = server.CaFile();
    // Made here and not in the member declaration because the options need the CA file of the
    // already constructed server.
    transport = std::make_unique<TTcpTransport>(o);
    Connect();
  }
  void Connect() {
    transport->Connect("127.0.0.1", server.Port());
    transport->SetReadTimeout(10000);
    // The handshake announces client connection 5, the id the tests put in their requests. The
    // server's JSON answer has to be read off here even though its content is dropped; left
    // unread, it would be taken for the start of the first response.
    transport->WriteAll(R"(VELmORAn{"clientConnectionID":5})");
    ReadJsonObject(*transport);
  }
  // Sends a request for `path` that the server answers with `reply`, connecting again
  // first when an earlier answer closed the connection.
  void Send(const std::string& path, Reply reply) {
    if (!transport->Connected()) Connect();
    // Queued before the request goes out, so the answer is there when the server looks for it.
    server.PushReply(path, std::move(reply));
    TSocketRequest request(transport.get(), nullptr);
    request.SetRequest(path);
    request.SetClientConnectionID(5);
    request.Send();
  }
  // Sends a request for `path` and answers it with `reply`; the response is received.
  std::unique_ptr<TSocketResponse> RoundTrip(const std::string& path, Reply reply) {
    Send(path, std::move(reply));
    // On the heap so that a test can destroy the response at a chosen moment and check what
    // disappears with it.
    auto response = std::make_unique<TSocketResponse>(transport.get(), nullptr);
    response->Receive(10000);
    return response;
  }

  TestServer server;
  // Declared after the server, so the client end is destroyed first.
  std::unique_ptr<TTcpTransport> transport;
};

// The request is chosen by id here and not by path, so the "/keepalive" in the JSON comes from the
// mapping table. Ids that were not set, such as the transaction id, are left out of the JSON.
TEST_F(SocketRequestTest, WritesTheGoldenBytesOfAKeepAlive) {
  TSocketRequest request(transport.get(), nullptr);
  request.SetRequestID(TRequestID::KeepAlive);
  request.SetClientConnectionID(5);
  request.Send();
  // Send returns without waiting for the server, so the record must be awaited before it is read.
  ASSERT_TRUE(server.WaitForRequests(1, 10000));
  EXPECT_EQ(server.Requests()[0].json, R"({"cid":5,"request":"/keepalive"})");
  // 0x20 is 32, the number of characters in the JSON above; the size counts no more than that.
  EXPECT_EQ(request.GetSize(), 0x20);
}

TEST_F(SocketRequestTest, WritesIdsParametersAndDataFramesInOrder) {
  TSocketRequest request(transport.get(), nullptr);
  request.SetRequest("/record/get");
  request.SetTransactionID(3);
  request.SetClientConnectionID(5);
  request.SetServerConnectionID(1001);
  request.AddParam("CLS", Variant("SYS$APP"));
  request.AddParam("N", Variant(int32_t{2}));
  request.AddParam("CLS", Variant("SYS$USR"));  // replaces, keeps the place
  // The explicit length 2 is needed because the first byte is zero, and a string built from a
  // plain literal would end there.
  TMemoryStream first("abc"), second(std::string("\x00\x01", 2));
  // The second argument of Add becomes "encoded" in the JSON and is left out when false, as is an
  // empty type. Both streams live on the stack, so the request must not delete them.
  request.GetData()->Add(&first, false, false);
  request.GetData()->Add(&second, true, false, "", "", "", false, "memory");
  request.Send();
  ASSERT_TRUE(server.WaitForRequests(1, 10000));
  const RequestRecord r = server.Requests()[0];
  EXPECT_EQ(r.json,
            R"({"tid":3,"cid":5,"sid":1001,"request":"/record/get","params":[{"name":"CLS","value":"SYS$USR"},)"
            R"({"name":"N","value":2}],"data":[{"size":3},{"type":"memory","size":2,"encoded":true}]})");
  ASSERT_EQ(r.data.size(), 2u);
  EXPECT_EQ(r.data[0].bytes, "abc");
  EXPECT_EQ(r.data[1].bytes, std::string("\x00\x01", 2));
  // The 5 is the payload of both data frames, 3 bytes of "abc" plus 2 binary bytes.
  EXPECT_EQ(request.GetSize(), static_cast<int64_t>(r.json.size()) + 5);
}

// Resolving the id must come before writing: a partly written request would spoil the connection
// for the next one.
TEST_F(SocketRequestTest, AnUnknownRequestIdFailsBeforeAnyByteIsWritten) {
  for (int32_t id : {0, 99999, -1}) {
    SCOPED_TRACE(id);
    TSocketRequest request(transport.get(), nullptr);
    request.SetRequestID(id);
    try {
      request.Send();
      FAIL() << "sent";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Unrecoginzed TSocketRequest.Request");
    }
  }
  // The lookup is case sensitive: "/record/get" is a mapped path, but the capital R makes this one
  // unknown and gives -1.
  TSocketRequest upper(transport.get(), nullptr);
  upper.SetRequest("/Record/get");
  EXPECT_EQ(upper.GetRequestID(), -1);
  // The connection is still usable and in step.
  auto response = RoundTrip("/keepalive", Reply{});
  EXPECT_EQ(response->ServerConnectionID(), 1001);
  // The single record is the keep-alive, which shows that the three failed sends left nothing on
  // the wire.
  ASSERT_EQ(server.Requests().size(), 1u);
}

TEST_F(SocketRequestTest, ReadsResultsTimeAndIds) {
  Reply reply;
  reply.json = R"({"tid":8,"cid":5,"sid":1001,"time":46000.25,"results":[{"name":"success","value":true},{"name":"count","value":3}]})";
  auto response = RoundTrip("/record/get", reply);
  EXPECT_EQ(response->GetTransactionID(), 8);
  EXPECT_DOUBLE_EQ(response->GetServerTime(), 46000.25);
  EXPECT_EQ(response->Result("count").AsInt64(), 3);
  // With a default argument a missing result gives the default; without one, as below, it raises
  // an error that names the result.
  EXPECT_EQ(response->Result("missing", Variant("d")).AsString(), "d");
  try {
    response->Result("missing");
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Mandatory parameter missing is missing");
  }
  // No data frames came, but the results alone make the response non-empty.
  EXPECT_FALSE(response->IsEmpty());
}

TEST_F(SocketRequestTest, AResponseWithoutDataGivesAnEmptyFirstItem) {
  auto response = RoundTrip("/keepalive", Reply{});
  EXPECT_FALSE(response->IsDataStored());
  EXPECT_TRUE(response->IsEmpty());
  TLargeDataList* data = response->GetData();
  // Count has to be checked before Get, because Get creates the items it is asked for and would
  // change the answer.
  EXPECT_EQ(data->Count(), 0);
  TStream* first = data->Get(0)->GetStream();
  ASSERT_NE(first, nullptr);
  EXPECT_NE(dynamic_cast<TMemoryStream*>(first), nullptr);
  EXPECT_EQ(first->Size(), 0);
}

TEST_F(SocketRequestTest, LargeUntypedItemsGoToATemporaryFileThatDiesWithTheResponse) {
  // The limit for keeping an untyped item in memory is 262144 bytes, inclusive: the first item
  // stays in memory and one byte more sends the second to a file. The third is just as large but
  // typed "memory", so its type wins over its size.
  const std::string atLimit(262144, 'm'), overLimit(262145, 'f');
  Reply reply;
  reply.json = R"({"data":[{"size":262144},{"size":262145},{"type":"memory","size":262145}]})";
  reply.frames = {atLimit, overLimit, overLimit};
  auto response = RoundTrip("/document/file", reply);
  TLargeDataList* data = response->GetData();
  ASSERT_EQ(data->Count(), 3);
  EXPECT_NE(dynamic_cast<TMemoryStream*>(data->Get(0)->GetStream()), nullptr);
  EXPECT_EQ(data->Get(0)->GetFilePath(), "");
  EXPECT_EQ(data->Get(0)->GetStream()->ReadRest(), atLimit);
  // A copy of the path, since the item that holds it is gone when the file is looked for after the
  // reset.
  const std::string file = data->Get(1)->GetFilePath();
  ASSERT_FALSE(file.empty());
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(std::filesystem::file_size(file), 262145u);
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);  // private
  EXPECT_EQ(data->Get(1)->GetStream()->ReadRest(), overLimit);
  EXPECT_NE(dynamic_cast<TMemoryStream*>(data->Get(2)->GetStream()), nullptr);
  // The size adds the JSON length to the bytes of the three data frames, 786434 in total, wherever
  // they were stored.
  EXPECT_EQ(response->GetSize(), static_cast<int64_t>(reply.json.size() + 262144 + 2 * 262145));
  response.reset();
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(SocketRequestTest, FrameLengthsDecideAndItemsWithoutAStreamAreDropped) {
  Reply reply;
  // The declared sizes disagree with the frames on purpose: 1 against 3 bytes, none against 3, and
  // 99 against 2. The frame's own length field decides how much is read.
  reply.json = R"({"data":[{"type":"none","size":1},{"type":"strange"},{"size":99}]})";
  reply.frames = {"abc", "xyz", "de"};
  auto response = RoundTrip("/record/get", reply);
  TLargeDataList* data = response->GetData();
  // Types "none" and "strange" yield no stream, yet their 3 bytes must still be consumed, or the
  // third item would not come out as "de".
  EXPECT_EQ(data->Get(0)->GetStream(), nullptr);
  EXPECT_EQ(data->Get(1)->GetStream(), nullptr);
  EXPECT_EQ(data->Get(2)->GetStream()->ReadRest(), "de");
  // The next exchange is still in step.
  auto next = RoundTrip("/keepalive", Reply{});
  EXPECT_EQ(next->ClientConnectionID(), 5);
}

// A bad length has to be refused from the length field itself, for the JSON frame and for data
// frames alike. The boundaries are tight where it matters: 1001 against a cap of 1000, and
// 0x40000001, which is one more than 1 << 30.
TEST_F(SocketRequestTest, OutOfRangeFrameLengthsFailCleanly) {
  struct Case {
    const char* name;
    std::string raw;
    int64_t cap;
  };
  const Case cases[] = {
      {"negative", TestServer::LengthField(-1), int64_t{1} << 30},
      {"over the default cap", TestServer::LengthField(0x7FFFFFFF), int64_t{1} << 30},
      {"over a set cap", TestServer::LengthField(1001), 1000},
      {"data frame over the cap", TestServer::Frame(R"({"data":[{}]})") + TestServer::LengthField(2000), 1000},
      {"memory data frame over the default cap",
       TestServer::Frame(R"({"data":[{"type":"memory"}]})") + TestServer::LengthField(0x40000001), int64_t{1} << 30},
      {"file data frame negative", TestServer::Frame(R"({"data":[{"type":"file"}]})") + TestServer::LengthField(-1),
       int64_t{1} << 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reply reply;
    reply.raw = c.raw;
    // No payload follows the length, so a client that tried to read it would end in another error
    // than the EFrameError expected below.
    reply.stall = true;
    // The previous case closed the connection, so this relies on Send connecting again.
    Send("/record/get", reply);
    TSocketResponse response(transport.get(), nullptr, c.cap);
    EXPECT_THROW(response.Receive(10000), EFrameError);
    EXPECT_FALSE(transport->Connected());  // closed: nothing more is read out of step
  }
}

// The message's frame limit bounds what is read into memory; what goes to a file is bounded
// by the format only. The file of a frame cut short dies with the response.
TEST_F(SocketRequestTest, FramesIntoAFileAreNotBoundByTheMemoryLimit) {
  // Both exceed the cap of 1000 set below. The first goes to a file because of its type, the
  // second because 262145 is one byte over the in-memory limit. The "memory" item is exactly 1000
  // bytes, which the cap still allows.
  const std::string typed(2000, 't'), untyped(262145, 'u');
  Reply reply;
  reply.json = R"({"data":[{"type":"file"},{"size":262145},{"type":"memory"}]})";
  reply.frames = {typed, untyped, std::string(1000, 'm')};
  Send("/document/file", reply);
  TSocketResponse response(transport.get(), nullptr, 1000);
  response.Receive(10000);
  TLargeDataList* data = response.GetData();
  ASSERT_EQ(data->Count(), 3);
  EXPECT_FALSE(data->Get(0)->GetFilePath().empty());
  EXPECT_EQ(data->Get(0)->GetStream()->ReadRest(), typed);
  EXPECT_FALSE(data->Get(1)->GetFilePath().empty());
  EXPECT_EQ(data->Get(1)->GetStream()->ReadRest(), untyped);
  EXPECT_EQ(data->Get(2)->GetStream()->Size(), 1000);

  Reply cut;
  // Announces 2147483647 bytes but delivers 3 before closing, so the file already exists when the
  // receive fails.
  cut.raw = TestServer::Frame(R"({"data":[{"type":"file"}]})") + TestServer::LengthField(0x7FFFFFFF) + "abc";
  cut.close = true;
  Send("/document/file", cut);
  auto partial = std::make_unique<TSocketResponse>(transport.get(), nullptr);
  EXPECT_THROW(partial->Receive(10000), EConnClosedGracefully);
  // The item stays reachable after the failed receive, which lets the test find the partial file
  // and see the response's destructor remove it.
  const std::string file = partial->GetData()->Get(0)->GetFilePath();
  ASSERT_FALSE(file.empty());
  EXPECT_TRUE(std::filesystem::exists(file));
  partial.reset();
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(SocketRequestTest, ATimeOutClosesTheConnectionSoALateAnswerIsNeverTakenForTheNext) {
  Reply slow;
  // The answer is due after 30 seconds while Receive gives up after 200 ms, so the timeout is
  // certain to come first.
  slow.delayMs = 30000;
  server.PushReply("/record/get", slow);
  TSocketRequest request(transport.get(), nullptr);
  request.SetRequest("/record/get");
  request.Send();
  TSocketResponse response(transport.get(), nullptr);
  EXPECT_THROW(response.Receive(200), EReadTimeout);
  EXPECT_FALSE(transport->Connected());
  server.Stop();
}

TEST_F(SocketRequestTest, DiagnosticsSeeEveryFrameWithoutSecretsAndWithoutChangingTheRequest) {
  RefPtr<RecordingDiagnostics> diagnostics(New<RecordingDiagnostics>());
  TSocketRequest request(transport.get(), diagnostics.get());
  request.SetRequest("/login");
  request.SetTransactionID(4);
  request.AddParam("NAME", Variant("root"));
  request.AddParam("PWD", Variant("s3cret"));
  // One item is plain text and one is flagged as encoded; the observer's text shows the first as
  // it is and the second as base64, where bytes 01 02 become "AQI=".
  TMemoryStream text("plain"), binary(std::string("\x01\x02", 2));
  request.GetData()->Add(&text, false, false);
  request.GetData()->Add(&binary, true, false);
  request.Send();
  server.PushReply("/login", Reply{});
  TSocketResponse response(transport.get(), diagnostics.get());
  response.Receive(10000);

  // One entry per message, not per frame: the two data frames of the request appear in the text of
  // its single entry.
  ASSERT_EQ(diagnostics->entries.size(), 2u);
  const auto& sent = diagnostics->entries[0];
  EXPECT_TRUE(sent.sent);
  EXPECT_EQ(sent.path, "/login");
  // The observer sees the frame as sent, with the password masked as in the text.
  std::string masked = server.Requests()[0].json;
  ASSERT_NE(masked.find(R"("s3cret")"), std::string::npos);
  masked.replace(masked.find(R"("s3cret")"), 8, R"("***")");
  EXPECT_EQ(sent.frame, masked);
  EXPECT_EQ(sent.text, "{\n  \"NAME\": \"root\",\n  \"PWD\": \"***\",\n  \"transactionId\": 4,\n"
                       "  \"data\": [ plain,\n\"AQI=\" ]\n}");
  EXPECT_EQ(sent.text.find("s3cret"), std::string::npos);
  EXPECT_EQ(request.GetParams()->Count(), 2);  // no "transactionId" was added
  const auto& received = diagnostics->entries[1];
  EXPECT_FALSE(received.sent);
  EXPECT_EQ(received.path, "response");
  EXPECT_EQ(received.frame, R"({"cid":5,"sid":1001})");
  EXPECT_EQ(received.text, "{\n\n}");
}

TEST_F(SocketRequestTest, ObserversSeeSecretResultsMasked) {
  RefPtr<RecordingDiagnostics> diagnostics(New<RecordingDiagnostics>());
  Reply reply;
  reply.json = TestServer::ResponseJson(TestServer::Result("sessionToken", TestServer::Quote("t0k3n")) + "," +
                                        TestServer::Result("count", "3"));
  // This helper sends without an observer, so the one entry expected below belongs to the
  // response.
  Send("/login", reply);
  TSocketResponse response(transport.get(), diagnostics.get());
  response.Receive(10000);
  EXPECT_EQ(response.Result("sessionToken").AsString(), "t0k3n");  // the caller gets the value
  ASSERT_EQ(diagnostics->entries.size(), 1u);
  EXPECT_EQ(diagnostics->entries[0].frame,
            R"({"results":[{"name":"sessionToken","value":"***"},{"name":"count","value":3}]})");
  EXPECT_EQ(diagnostics->entries[0].text, "{\n  \"sessionToken\": \"***\",\n  \"count\": 3\n}");
}

TEST_F(SocketRequestTest, AnnouncedLengthsReserveNoMemoryBeforeTheBytesArrive) {
  // A peer announces a huge frame, sends a few bytes and closes: the client fails cleanly
  // and its memory follows the bytes that came, not the length.
  const std::string cut = R"({"results":[)";
  struct Case {
    const char* name;
    std::string raw;
    bool overJsonCap;
  };
  // 0x3FFFFFFF is one below 1 << 30, so it passes the memory cap for data frames but not the
  // smaller JSON cap. Cases over the JSON cap must fail on the length; the others are accepted and
  // fail when the peer closes.
  const Case cases[] = {
      {"JSON frame far over the JSON cap", TestServer::LengthField(0x3FFFFFFF) + cut, true},
      {"JSON frame just over the JSON cap", TestServer::LengthField(kMaxJsonFrameSize + 1) + cut, true},
      {"JSON frame within the cap, cut short", TestServer::LengthField(kMaxJsonFrameSize - 1) + cut, false},
      {"memory data frame cut short",
       TestServer::Frame(R"({"data":[{"type":"memory","size":1073741823}]})") + TestServer::LengthField(0x3FFFFFFF) +
           "abc",
       false},
      {"untyped data frame cut short",
       TestServer::Frame(R"({"data":[{"size":1073741823}]})") + TestServer::LengthField(0x3FFFFFFF) + "abc", false},
      // Frames received into a file take any length the format carries, over the memory cap.
      {"file data frame of the largest length cut short",
       TestServer::Frame(R"({"data":[{"type":"file"}]})") + TestServer::LengthField(0x7FFFFFFF) + "abc", false},
      {"untyped large data frame over the memory cap cut short",
       TestServer::Frame(R"({"data":[{"size":2147483647}]})") + TestServer::LengthField(0x40000001) + "abc", false},
  };
  // Far below the announced lengths of about 1 GiB and more, yet roomy enough for ordinary read
  // buffers.
  constexpr size_t kBound = 1024 * 1024;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reply reply;
    reply.raw = c.raw;
    reply.close = true;
    Send("/record/get", reply);
    TSocketResponse response(transport.get(), nullptr);
    {
      // Created after Send and destroyed before the next case, so it measures the receive and not
      // the strings built for the reply.
      velmoran::testing::AllocationProbe probe;
      if (c.overJsonCap)
        EXPECT_THROW(response.Receive(10000), EFrameError);
      else
        EXPECT_THROW(response.Receive(10000), EConnClosedGracefully);
      EXPECT_GT(probe.Largest(), 0u);  // the probe sees this thread's allocations
      EXPECT_LT(probe.Largest(), kBound);
    }
    EXPECT_FALSE(transport->Connected());
  }
}

TEST(LargeDataListTest, AddsItemsAsTheirArgumentsSay) {
  TLargeDataList list;
  // Allocated with new because the list takes it over; DetachStream hands it back at the end, and
  // the test then deletes it.
  auto* owned = new TMemoryStream("x");
  TLargeData* a = list.Add(owned, true, true, "/p", ".ext", "mime", true, "memory");
  EXPECT_EQ(a->GetStream(), owned);
  EXPECT_TRUE(a->Encoded());
  EXPECT_EQ(a->StreamType(), "memory");
  // Without a stream, a file path is enough to make the item a "file"; with neither, as in the
  // next item, the type stays empty.
  TLargeData* b = list.Add(nullptr, false, false, "/some/file.bin", ".bin");
  EXPECT_EQ(b->StreamType(), "file");
  EXPECT_EQ(b->GetFilePath(), "/some/file.bin");
  TLargeData* c = list.Add(nullptr, false, false);
  EXPECT_EQ(c->StreamType(), "");
  EXPECT_FALSE(c->IsStreamCreated());
  // Asking past the end grows the list: with items 0 to 2 present, Get(4) adds 3 and 4, hence the
  // count of 5.
  EXPECT_EQ(list.Get(4)->StreamType(), "");
  EXPECT_EQ(list.Count(), 5);
  // The one byte is the "x" of the first item, so this has to be asked before that stream is
  // detached.
  EXPECT_EQ(list.Size(), 1);
  TStream* detached = a->DetachStream();
  EXPECT_EQ(detached, owned);
  EXPECT_FALSE(a->IsStreamCreated());
  delete detached;
}

TEST(TransferErrorTest, IsRebuiltByNameFromTheServersText) {
  // The text holds Key=value fields ended by "###" and a line break; the ExceptionClass field
  // selects the C++ type that is thrown.
  EXPECT_THROW(EBaseError::RaiseException(std::string("ExceptionClass=ETransferError###\r\nModule=m###\r\n")),
               ETransferError);
}

}  // namespace
