/*
 * Turns a failed login into a short piece of advice for the user. LoginFailureHint tests the
 * causes in a fixed order and answers at the first that fits: no host given, certificate not
 * verified, no server answering, host name not resolved, and last a refusal that came without an
 * exception, which RefusedLoginHint words by the source of the password. An exception that fits
 * none of these gives an empty text.
 */
#include "programs/velmoran_command/login_hints.h"

#include <cctype>

#include "common/services/setting_defaults.h"
#include "communication/server_not_accessible.h"
#include "platform/transport.h"

namespace velmoran {

namespace {

// Whom and what the server refused, with where the password came from.
std::string RefusedLoginHint(TPasswordSource source) {
  const std::string refused = "The server refused the user (from -user) and the password ";
  const std::string checkBoth = ": check both.";
  switch (source) {
    case TPasswordSource::psNone:
      return "No password was given: set VELMORAN_PASSWORD, or give it with -passwordstdin (the first line of "
             "standard input) or -password <password>.";
    case TPasswordSource::psCommandLine:
      return refused + "(from -password)" + checkBoth;
    case TPasswordSource::psStandardInput:
      return refused + "(the first line of standard input, -passwordstdin)" + checkBoth;
    case TPasswordSource::psNoStandardInput:
      return "The server refused the user (from -user) and the empty password: standard input (-passwordstdin) "
             "ended before its first line.";
    case TPasswordSource::psEnvironment:
      return refused + "(from the environment variable VELMORAN_PASSWORD)" + checkBoth;
    case TPasswordSource::psLoginToken:
      return "The server refused the user and the password that the login token (-logintoken) holds: make a token "
             "of the right user and password.";
    case TPasswordSource::psStaleLoginToken:
      return "The login token (-logintoken) is stale: a token serves for one minute after it was made (and not when "
             "it was made more than a minute ahead of this machine's clock): make a new one right before the run.";
    case TPasswordSource::psUnreadableLoginToken:
      return "The login token (-logintoken) cannot be read: it is damaged, or it was made with another password key "
             "or vector than this client's (VELMORAN_PASSWORD_KEY, VELMORAN_PASSWORD_IV).";
  }
  // Reached only by a value outside the cases above; without a default label, a compiler that
  // warns about switches can point out an enumerator that has no case.
  return {};
}

// What the certificate's hint adds when the settings store could not be read: a "CAFile"
// written there did not serve.
std::string UnreadSettingsNote(const std::string& damage) {
  // Also keeps the access to the first character below within a text that has one.
  if (damage.empty()) return {};
  std::string because = damage;
  // The text continues a sentence after a colon, so "Bad file" becomes "bad file". The cast to
  // unsigned char is needed because tolower is undefined for negative values other than EOF.
  because[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(because[0])));
  return " The settings were not read, so no \"CAFile\" of theirs served: " + because + ".";
}

}  // namespace

std::string LoginFailureHint(const TLoginFacts& facts, const std::exception* failure) {
  if (!facts.hostGiven) return "No server was given: name it with -host <host>[:<port>].";
  // A dynamic_cast of a null pointer gives null, so a null failure passes this test and the next
  // two and reaches the refusal below.
  if (dynamic_cast<const ETLSVerifyError*>(failure))
    return "The server's certificate cannot be verified with the trusted certificate authorities: name the PEM "
           "file of the authority that issued it in VELMORAN_CA_FILE (or in the setting \"CAFile\")." +
           UnreadSettingsNote(DamagedSettingsStore());
  if (const auto* notAccessible = dynamic_cast<const EServerNotAccessible*>(failure);
      notAccessible && notAccessible->NoServerAnswers())
    return "No server answers at " + facts.server + ": check the host and port given with -host, and that the "
           "server runs there.";
  if (const auto* notAccessible = dynamic_cast<const EServerNotAccessible*>(failure);
      notAccessible && notAccessible->HostNotResolved())
    return "The host name " + notAccessible->Host() + " cannot be resolved: check the host given with -host.";
  if (!failure) return RefusedLoginHint(facts.passwordSource);
  return {};
}

}  // namespace velmoran
