// The sample system of the test server's program (velmoran_testserver --sample): what a
// client needs to log in and run an application end to end.
//  - The user "demo" with the password the caller gives, and the further users the caller
//    names (`users`) with theirs: "/login" with another user or password answers
//    "loginSuccess" false. The server information names the system "Sample".
//  - The bundled classes (testserver/fixture_loader.h) and the records of the sample folder
//    (sample/records): the applications, one file each (records/SYS$APP/<NAME>.json), such
//    as "System.Launcher" (the generic application, ID "00000000000000000000000000100000"),
//    "Demo.Hello" and "Demo.Failing".
//  - The files of each application (sample/files/<application NAME>/...): stored in the
//    document store, with a row of the file class "SYS$DATA$F" each (NAME the path inside
//    the folder with "/" between folder parts, such as "lib/util.mjs", VER the
//    application's VER, ARCHID, FLAG 0, FSIZE, LWT and FHASH, FileHash of the stored bytes;
//    LWT the source file's last-write time in UTC, cut to milliseconds, so that a file
//    changed before the sample loads again is fetched anew); the client makes the folders
//    of the names. With `corrupt`, the bytes stored for
//    Demo.Hello's "sum.mjs" differ from the ones its FHASH was made of, and the class
//    "SYS$APP" keeps file integrity (FLAGS bit 18), so that the client checks the hashes.
//  - The data classes Customer, Order and OrderItem (classes/ with their rows in
//    records/SYS$CLASS/): an Order has OrderItem details (the dependency rows of
//    records/SYS$DEPENDENCY, testserver/dependency_store.h) and looks up its Customer; the
//    order O1 of customer C1 with three items, and the customers C1 and C2.
//  - The icons of "SYS$ICON" (records/SYS$ICON), the sequence generators of
//    records/SYS$GENERATOR.json (testserver/generator_store.h) and the translations of
//    records/SYS$LOCALIZATION.json ("SYS$APP" and "Demo.Settings" in de-DE, "SYS$APP" in
//    fr-CH). "demo" has no language of its own.
//  - The users and groups of records/SYS$GRANTEE.json (testserver/grantee_store.h): "demo"
//    belongs to the group Everyone, with `administrator` to the administrators as well, and
//    with `developer` to the developers (a login may then ask for developer mode).
//    The login answers the groups of "demo" as they are when the sample loads. "dora", a
//    user who is no administrator and whose own record's ACL grants her the right "sql",
//    logs in only when the caller names her in `users`.
// A fault of the sample folder raises FixtureError, with the server left half filled.
#pragma once

#include <map>
#include <string>

#include "testserver/document_store.h"
#include "testserver/fixture_loader.h"
#include "testserver/test_server.h"

namespace velmoran::testserver {

inline constexpr const char kSampleUser[] = "demo";
inline constexpr const char kCorruptedSampleFile[] = "Demo.Hello/sum.mjs";
// IDs of sample applications (their records under sample/records/SYS$APP).
inline constexpr const char kHelloAppID[] = "5A3E1C0000000000000000000000D001";
inline constexpr const char kFailingAppID[] = "5A3E1C0000000000000000000000D002";
inline constexpr const char kWaitingAppID[] = "5A3E1C0000000000000000000000D004";
inline constexpr const char kTickingAppID[] = "5A3E1C0000000000000000000000D0E1";

struct SampleOptions {
  std::string password;  // the password of "demo"
  bool corrupt = false;
  bool administrator = false;  // "demo" joins the administrators group (after its members)
  bool developer = false;      // "demo" joins the developers group (after its members)
  // Further users of records/SYS$GRANTEE.json who may log in, by NAME, with their passwords;
  // the login answers their stored row (with its ACL) and groups.
  std::map<std::string, std::string> users = {};
};

// The folder of the sample system that comes with the test server.
std::string SampleFolder();

// Fills a server made with ServerOptions::store.
void LoadSample(TestServer& server, const SampleOptions& options, const std::string& folder = SampleFolder());

// SHA-256 of the bytes as 64 upper-case hexadecimal digits.
std::string Sha256Hex(const std::string& bytes);
// The hash of a stored file as the client makes it: Sha256Hex of the bytes, and the empty
// text for no bytes.
std::string FileHash(const std::string& bytes);

}  // namespace velmoran::testserver
