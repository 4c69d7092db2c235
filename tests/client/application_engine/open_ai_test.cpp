// Velmoran.openAI: which token applies, the one request it sends (to an HTTPS server on the
// loopback interface with a certificate made for the test), and how the promise settles.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app_engine_fixture.h"
#include "client/script_text/js_text.h"
#include "client/marshalling/evaluator.h"
#include "client/script_api/global/open_ai.h"
#include "common/contracts/fakes/fake_session.h"
#include "loopback_https.h"
#include "platform/tcp_listener.h"
#include "support/temp_env.h"

using namespace velmoran;

namespace {

using velmoran::testing::AppEngineTest;
using velmoran::testing::LoopbackHttps;
using velmoran::testing::ScopedEnv;
using velmoran::testing::SetAppServerSettings;

// The "throws: " prefix comes from the catch branch in Call, so comparing with this text also
// checks that the error is raised by the call itself and not delivered through a rejected promise.
constexpr const char* kNoToken =
    "throws: Cannot call openAI() without OpenAI authorization token.\r\n"
    "Use System Management->Environment Variables app to specify `openAI-auth` value.";
// The token cases put "Context. " before this sentence and " For: invoice." after it, so they need
// the prompt to be found inside a longer content, not to equal it.
constexpr const char* kTablesPrompt =
    "Describe needed database tables for requested document type and all additional document types needed.";
// Written exactly as JSON.stringify would print it, without spaces. Call serialises the resolved
// value again and the tests compare the result with this same text, so a space added here would
// make them fail.
constexpr const char* kJsonAnswer = R"({"id":"c1","choices":[{"message":{"role":"assistant","content":"ok"}}]})";

// Messages as script text: the first one's content, then `more` further messages.
std::string Messages(const std::string& firstContent, int more) {
  // The content is pasted in as script source, so the caller brings its own quotes.
  // Messages("'Hello'", 1) gives [{role: 'system', content: 'Hello'}, {role: 'user', content:
  // 'Invoice'}], while a content in square brackets becomes an array.
  std::string out = "[{role: 'system', content: " + firstContent + "}";
  for (int i = 0; i < more; ++i) out += ", {role: 'user', content: 'Invoice'}";
  return out + "]";
}

class OpenAITest : public AppEngineTest {
protected:
  // The server settings are not tied to a local object as the environment variables are, so they
  // are emptied here, while the base fixture is still up.
  void TearDown() override {
    SetAppServerSettings({});
    AppEngineTest::TearDown();
  }

  // Points the settings at the server (its address and its CA) and sets the client's own token.
  static void UseServer(ScopedEnv& env, const LoopbackHttps& server, const std::optional<std::string>& ownToken) {
    // The server's port is known only once it runs, so the setting is built from the live object.
    env.Set("VELMORAN_OPENAI_HOST", "127.0.0.1:" + std::to_string(server.Port()));
    env.Set("VELMORAN_OPENAI_CA_FILE", server.CaFile());
    // std::nullopt means that the client has no token of its own.
    env.Set("VELMORAN_OPENAI_TOKEN", ownToken);
  }

  // Calls Velmoran.openAI with the model and the messages (script text) and tells what became
  // of it: "throws: <message>", "resolves: <the value as JSON>", "rejects: <message>" (for an
  // Error), or "never settles".
  std::string Call(const std::string& model, const std::string& messages) {
    // An empty result means that a promise came back and its handlers are attached. The outcome is
    // reset first because the table tests call this repeatedly in one engine, and the loop below
    // would otherwise pick up the previous call's answer.
    const std::string started = Eval<std::string>(
        "(() => {\n"
        "  globalThis.outcome = undefined;\n"
        "  try {\n"
        "    const p = Velmoran.openAI(" + JsStringLiteral(model) + ", " + messages + ");\n"
        "    if (!(p instanceof Promise)) return 'not a promise';\n"
        "    p.then(v => { globalThis.outcome = 'resolves: ' + JSON.stringify(v); },\n"
        "           e => { globalThis.outcome = (e instanceof Error ? 'rejects: ' : 'rejects a non-Error: ') + e.message; });\n"
        "    return '';\n"
        "  } catch (e) { return 'throws: ' + e.message; }\n"
        "})()");
    // After a throw or a result that is not a promise, no handler will set the outcome, so waiting
    // would only use up all the rounds.
    if (!started.empty()) return started;
    // Bounded: a request that never settles fails the test rather than hanging it.
    for (int i = 0; i < 30000; ++i) {
      // Both handlers store a string, so anything but undefined means settled. The limit counts
      // rounds of pumping, not time.
      if (Eval<bool>("globalThis.outcome !== undefined")) return Eval<std::string>("globalThis.outcome");
      Pump();
    }
    return "never settles";
  }
};

TEST_F(OpenAITest, TheTokenDecidesWhetherARequestIsMade) {
  LoopbackHttps server("application/json", kJsonAnswer);
  const std::string prompt = JsStringLiteral(std::string("Context. ") + kTablesPrompt + " For: invoice.");
  // Together the cases fix the rule. A server token that differs from the client's own one wins
  // for either model. Otherwise the own token applies only to gpt-4o-mini with at least two
  // messages, the first of which has a text content holding the tables prompt. The entry named
  // "other" shows that the setting is found by name and not by position.
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> serverSettings;
    std::optional<std::string> ownToken;
    std::string model;
    std::string messages;
    std::string bearer;  // empty: the token message, no request
  } cases[] = {
      {"no token anywhere", {}, std::nullopt, "gpt-4o-mini", Messages(prompt, 1), ""},
      {"the server's token", {{"other", "x"}, {"openAI-auth", "server-token-2"}}, "own-token-1", "gpt-4o",
       Messages("'Hello'", 0), "server-token-2"},
      {"the server's name in other letter case", {{"OPENAI-AUTH", "server-token-3"}}, std::nullopt, "gpt-4o",
       Messages("'Hello'", 0), "server-token-3"},
      {"own token for the tables prompt", {}, "own-token-1", "gpt-4o-mini", Messages(prompt, 1), "own-token-1"},
      {"server token equal to the own one counts as none", {{"openAI-auth", "own-token-1"}}, "own-token-1",
       "gpt-4o", Messages("'Hello'", 1), ""},
      {"... but the tables prompt still has the own one", {{"openAI-auth", "own-token-1"}}, "own-token-1",
       "gpt-4o-mini", Messages(prompt, 1), "own-token-1"},
      {"own token, another model", {}, "own-token-1", "gpt-4o", Messages(prompt, 1), ""},
      {"own token, a single message", {}, "own-token-1", "gpt-4o-mini", Messages(prompt, 0), ""},
      {"own token, the prompt in the second message", {}, "own-token-1", "gpt-4o-mini",
       "[{role: 'system', content: 'Hello'}, {role: 'user', content: " + prompt + "}]", ""},
      {"own token, a content that is no text", {}, "own-token-1", "gpt-4o-mini", Messages("[" + prompt + "]", 1),
       ""},
      {"own token, messages that are no array", {}, "own-token-1", "gpt-4o-mini", "{length: 2}", ""},
  };
  // One server hears all the cases, so the expected number is a running total. It rises only for
  // cases with a bearer and ends at 4 of 11. A request sent in spite of the token error would show
  // up as one too many.
  size_t requests = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnv env;
    UseServer(env, server, c.ownToken);
    SetAppServerSettings(c.serverSettings);
    const std::string outcome = Call(c.model, c.messages);
    if (c.bearer.empty()) {
      EXPECT_EQ(outcome, kNoToken);
    } else {
      EXPECT_EQ(outcome, std::string("resolves: ") + kJsonAnswer);
      ++requests;
    }
    const auto heard = server.Requests();
    // This has to stop the test on a mismatch: with a bearer the total is at least 1, so equality
    // guarantees that heard.back() below has an element.
    ASSERT_EQ(heard.size(), requests);
    if (!c.bearer.empty()) {
      // Comparing the whole list of values also checks that the header was sent once.
      EXPECT_EQ(heard.back().Header("Authorization"), std::vector<std::string>{"Bearer " + c.bearer});
    }
  }
  const auto* op = dynamic_cast<fakes::TFakeSession*>(session().LoginState().op());
  ASSERT_NE(op, nullptr);
  const auto calls = op->Calls();
  // The settings are read once per call, refused calls included, so a changed server token takes
  // effect at the next call.
  EXPECT_EQ(static_cast<size_t>(std::count(calls.begin(), calls.end(), "SettingsRead")), std::size(cases));
}

TEST_F(OpenAITest, OneRequestCarriesTheBodyAndHeadersAndTheAnswerResolves) {
  LoopbackHttps server("application/json", kJsonAnswer);
  ScopedEnv env;
  UseServer(env, server, std::nullopt);
  SetAppServerSettings({{"openAI-auth", "server-token-2"}});
  // Taken before the call and compared afterwards, so evaluators that were already alive do not
  // matter.
  const int32_t evaluators = Tv8EvalBase::LiveCount();

  // The umlaut and the inner quotes test the encoding of the body: ü has to arrive as plain UTF-8
  // and each quote as \".
  EXPECT_EQ(Call("gpt-4o", "[{role: 'user', content: 'Grüße \"x\"'}, {role: 'assistant', content: 'ok'}]"),
            std::string("resolves: ") + kJsonAnswer);

  const auto heard = server.Requests();
  ASSERT_EQ(heard.size(), 1u);
  const LoopbackHttps::Request& request = heard[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/v1/chat/completions");
  // An exact text comparison, so the order of the keys and the way the numbers are printed count
  // too.
  EXPECT_EQ(request.body,
            "{\"model\":\"gpt-4o\",\"messages\":[{\"role\":\"user\",\"content\":\"Grüße \\\"x\\\"\"},"
            "{\"role\":\"assistant\",\"content\":\"ok\"}],\"temperature\":0,\"max_tokens\":2048,\"top_p\":1,"
            "\"frequency_penalty\":0,\"presence_penalty\":0}");
  const struct {
    const char* name;
    std::vector<std::string> values;
  } headers[] = {
      {"Charset", {"utf-8"}},
      {"Content-Type", {"application/json"}},
      {"Accept", {"*/*"}},
      {"Authorization", {"Bearer server-token-2"}},
      {"Host", {"127.0.0.1:" + std::to_string(server.Port())}},
  };
  for (const auto& h : headers) {
    SCOPED_TRACE(h.name);
    EXPECT_EQ(request.Header(h.name), h.values);
  }
  // The call's evaluator has gone with the settled promise, and nothing reached the sink.
  EXPECT_EQ(Tv8EvalBase::LiveCount(), evaluators);
  EXPECT_TRUE(velmoran::testing::AppReports().empty());
}

TEST_F(OpenAITest, FailedRequestsReject) {
  LoopbackHttps text("text/plain", "Service unavailable");
  LoopbackHttps cut("application/json", kJsonAnswer, LoopbackHttps::Answer::Cut);
  // Declared outside the block because it must outlive the listener. Listening on port 0 lets the
  // system pick a free port, and once the block has closed the listener a connection to that port
  // is refused.
  uint16_t closedPort;
  {
    TTcpListener listener;
    listener.Listen(0);
    closedPort = listener.Port();
  }
  const struct {
    const char* what;
    const LoopbackHttps* server;
    // Kept apart from the server so that the refused case can pair the closed port with a CA file
    // that exists. A missing one would raise before any connection is tried.
    uint16_t port;
    const char* messagePart;
  } cases[] = {
      {"an answer that is not JSON", &text, text.Port(), "JSON"},
      {"an answer cut short", &cut, cut.Port(), "aborted"},
      {"connection refused", &text, closedPort, "ECONNREFUSED"},
  };
  SetAppServerSettings({{"openAI-auth", "server-token-2"}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnv env{{"VELMORAN_OPENAI_HOST", "127.0.0.1:" + std::to_string(c.port)},
                  {"VELMORAN_OPENAI_CA_FILE", c.server->CaFile()}};
    // Emptied for each case, so a report found below belongs to the case named in the trace.
    velmoran::testing::ClearAppReports();
    const std::string outcome = Call("gpt-4o", Messages("'Hello'", 0));
    // rfind with position 0 looks only at the start of the text, which makes this a prefix test.
    EXPECT_EQ(outcome.rfind("rejects: ", 0), 0u) << outcome;
    EXPECT_NE(outcome.find(c.messagePart), std::string::npos) << outcome;
    EXPECT_TRUE(velmoran::testing::AppReports().empty());
  }
  // The refused case borrows only the CA file of this server, so one request each also shows that
  // a failure is not retried.
  EXPECT_EQ(text.Requests().size(), 1u);
  EXPECT_EQ(cut.Requests().size(), 1u);
}

TEST_F(OpenAITest, UnusableSettingsRaiseBeforeAnyRequest) {
  LoopbackHttps server("application/json", kJsonAnswer);
  const std::string port = std::to_string(server.Port());
  const std::string missing = velmoran::testing::AppDir() + "/no-such-ca.pem";
  // The host cases cover an empty port, an empty host, a port that is no number, and 0 and 65536,
  // the neighbours of the valid range 1 to 65535. The last case has a good address, so only its CA
  // file can be the cause.
  const struct {
    std::string host;
    std::string caFile;
    std::string message;
  } cases[] = {
      {"127.0.0.1:", server.CaFile(), "The setting OpenAIHost must be \"host\" or \"host:port\", not \"127.0.0.1:\"."},
      {":" + port, server.CaFile(), "The setting OpenAIHost must be \"host\" or \"host:port\", not \":" + port + "\"."},
      {"127.0.0.1:x1", server.CaFile(), "The setting OpenAIHost must be \"host\" or \"host:port\", not \"127.0.0.1:x1\"."},
      {"127.0.0.1:0", server.CaFile(), "The setting OpenAIHost must be \"host\" or \"host:port\", not \"127.0.0.1:0\"."},
      {"127.0.0.1:65536", server.CaFile(),
       "The setting OpenAIHost must be \"host\" or \"host:port\", not \"127.0.0.1:65536\"."},
      {"127.0.0.1:" + port, missing, "Cannot open file \"" + missing + "\"."},
  };
  // With a token in place the call gets past the token check; without it every case would end in
  // the token message.
  SetAppServerSettings({{"openAI-auth", "server-token-2"}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host + " " + c.caFile);
    ScopedEnv env{{"VELMORAN_OPENAI_HOST", c.host}, {"VELMORAN_OPENAI_CA_FILE", c.caFile}};
    const std::string outcome = Call("gpt-4o", Messages("'Hello'", 0));
    EXPECT_EQ(outcome.rfind("throws: " + c.message, 0), 0u) << outcome;
  }
  // The server keeps what it heard, so a single check after the loop covers all the cases.
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(OpenAITest, TheTokenReachesTheRequestOnlyAsAnArgument) {
  // The evaluated text is fixed: the token is one of the function's arguments.
  const std::string script = kOpenAIRequestScript;
  // The parameter list is matched literally, so renaming or reordering the parameters in the
  // script means changing this line as well.
  EXPECT_NE(script.find("(async (model, messages, token, host, port, ca) =>"), std::string::npos);
  EXPECT_NE(script.find("'Authorization': 'Bearer ' + token"), std::string::npos);
  for (const char* token : {"server-token", "own-token", "sk-"}) EXPECT_EQ(script.find(token), std::string::npos);
}

}  // namespace
