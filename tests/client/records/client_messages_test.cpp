// The shared message texts of the client, each under its own name, exactly as users see
// them (the "%s" places filled by the code that raises them).
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>

#include "client/records/contracts/client_messages.h"

namespace velmoran {
namespace {

// Compares the texts with their placeholders unfilled, so the number and position of each "%s" is
// fixed too. SRecordLocked, for example, has four, and callers must supply their values in that
// order.
TEST(ClientMessages, EveryTextUnderItsName) {
  // The closing sentence shared by the two lock messages. The arrow is written as an escape, so
  // the source stays plain ASCII while the text holds the real character.
  const std::string again = "Use 'System Management\u2192Locked Records' app to force unlock, or contact your administrator!";
  const struct {
    const char* name;
    const char* text;
    // A std::string, unlike the text beside it, because the lock messages are put together from
    // two parts at run time.
    std::string expected;
  } cases[] = {
      {"SNewVersionMustBeLarger", SNewVersionMustBeLarger,
       "You have entered the wrong version. The new version must be larger than the previous version."},
      {"SDocumentAlreadyCheckedOut", SDocumentAlreadyCheckedOut, "The document has already been checked out."},
      {"SCannotFinalizeCheckedOut", SCannotFinalizeCheckedOut,
       "The document cannot be finalized because it has been checked out."},
      {"SCannotFinalizeNewDocument", SCannotFinalizeNewDocument,
       "A new document cannot be finalized. Please, save the document first."},
      {"SViewConditionFieldMissing", SViewConditionFieldMissing, "A required field in the view condition is missing!"},
      {"SViewConditionFieldMissingNamed", SViewConditionFieldMissingNamed,
       "A required field in the view condition is missing (%s)!"},
      {"SFrom", SFrom, "From"},
      {"STo", STo, "To"},
      {"SNoMatchingConverter", SNoMatchingConverter, "No matching converter found to convert %s to %s."},
      {"SRecordLockedInOtherSession", SRecordLockedInOtherSession,
       "Record '%s' (%s) is locked by %s on %s in another session!\n" + again},
      {"SRecordLocked", SRecordLocked, "Record '%s' (%s) is locked by %s on %s\n" + again},
      {"SRecordChanged", SRecordChanged, "Record '%s' (%s) is changed by %s.\nPlease, refresh the record query."},
      {"SRecordCheckedOutCannotLock", SRecordCheckedOutCannotLock,
       "Record '%s' (%s) is checked out by %s and cannot be locked."},
      {"SRecordFinalizedCannotLock", SRecordFinalizedCannotLock, "Record '%s' (%s) is finalized and cannot be locked."},
      {"SCannotRevertLastVersion", SCannotRevertLastVersion, "Cannot revert to the last version!"},
      {"SCannotRevertFinalized", SCannotRevertFinalized, "Cannot revert to a version on a finalized document!"},
      {"SCannotRevertCheckedOut", SCannotRevertCheckedOut,
       "Cannot revert version on a document checked out by another user."},
      {"SCannotDeleteCheckedOut", SCannotDeleteCheckedOut,
       "You cannot delete the document because it is checked out by another user."},
      {"SCannotRenameSystemClass", SCannotRenameSystemClass,
       "You cannot rename system data class %s because it is necessary for the proper functioning of the system."},
      {"SCannotDeleteSystemClass", SCannotDeleteSystemClass,
       "You cannot delete system data class %s because it is necessary for the proper functioning of the system."},
  };
  // Collects the texts seen so far, to find two names that share one wording.
  std::set<std::string> texts;
  for (const auto& c : cases) {
    // One side is a std::string, so the characters are compared and not the addresses.
    EXPECT_EQ(c.text, c.expected) << c.name;
    // insert reports false in second when the text is already there, so the later of two equal
    // rows is the one named. The two lock messages pass despite their common ending, as the whole
    // text counts.
    EXPECT_TRUE(texts.insert(c.text).second) << c.name << " repeats another text";
  }
  // Each repeated text leaves the set one short of the number of rows.
  EXPECT_EQ(texts.size(), std::size(cases));
}

}  // namespace
}  // namespace velmoran
