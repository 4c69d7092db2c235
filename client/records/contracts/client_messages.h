// The English message texts that the document, lock, version, search and data-class code
// share, each kept once under its own name. The "%s" places are filled by their users with
// record captions and IDs, user names, dates or class names (Format).
#pragma once

namespace velmoran {

// NOLINTBEGIN(readability-identifier-naming): the texts keep the names they are known by.
inline constexpr const char* SNewVersionMustBeLarger =
    "You have entered the wrong version. The new version must be larger than the previous version.";
inline constexpr const char* SDocumentAlreadyCheckedOut = "The document has already been checked out.";
inline constexpr const char* SCannotFinalizeCheckedOut =
    "The document cannot be finalized because it has been checked out.";
inline constexpr const char* SCannotFinalizeNewDocument =
    "A new document cannot be finalized. Please, save the document first.";
inline constexpr const char* SViewConditionFieldMissing = "A required field in the view condition is missing!";
inline constexpr const char* SViewConditionFieldMissingNamed =
    "A required field in the view condition is missing (%s)!";
inline constexpr const char* SFrom = "From";
inline constexpr const char* STo = "To";
inline constexpr const char* SNoMatchingConverter = "No matching converter found to convert %s to %s.";
inline constexpr const char* SRecordLockedInOtherSession =
    "Record '%s' (%s) is locked by %s on %s in another session!\n"
    "Use 'System Management\u2192Locked Records' app to force unlock, or contact your administrator!";
inline constexpr const char* SRecordLocked =
    "Record '%s' (%s) is locked by %s on %s\n"
    "Use 'System Management\u2192Locked Records' app to force unlock, or contact your administrator!";
inline constexpr const char* SRecordChanged = "Record '%s' (%s) is changed by %s.\nPlease, refresh the record query.";
inline constexpr const char* SRecordCheckedOutCannotLock = "Record '%s' (%s) is checked out by %s and cannot be locked.";
inline constexpr const char* SRecordFinalizedCannotLock = "Record '%s' (%s) is finalized and cannot be locked.";
inline constexpr const char* SCannotRevertLastVersion = "Cannot revert to the last version!";
inline constexpr const char* SCannotRevertFinalized = "Cannot revert to a version on a finalized document!";
inline constexpr const char* SCannotRevertCheckedOut =
    "Cannot revert version on a document checked out by another user.";
inline constexpr const char* SCannotDeleteCheckedOut =
    "You cannot delete the document because it is checked out by another user.";
inline constexpr const char* SCannotRenameSystemClass =
    "You cannot rename system data class %s because it is necessary for the proper functioning of the system.";
inline constexpr const char* SCannotDeleteSystemClass =
    "You cannot delete system data class %s because it is necessary for the proper functioning of the system.";
// NOLINTEND(readability-identifier-naming)

}  // namespace velmoran
