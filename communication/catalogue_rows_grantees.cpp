// Catalogue rows: saved searches, grantees, rights on objects, remarks, settings,
// statistics and messages.
#include "communication/catalogue_rows.h"

namespace velmoran {

namespace {

// GranteeAdd and GranteeEdit both take their parameters from here, so a name added or removed
// changes both requests at once. A parameter that only one of them needs has to be written in that
// row instead.
std::vector<TCatalogueParam> GranteeParams() {
  // None of these entries names a send rule, so each gets the default one.
  return {
      {"ID"},          {"NAME"},       {"LABEL"}, {"DSDN"},  {"ENABLED"}, {"TYP"},
      {"DESCRIPTION"}, {"OCCUPATION"}, {"TITLE"}, {"EMAIL"}, {"LOCKPER"}};
}

}  // namespace

// Builds the rows anew on each call, with GranteeParams called once for the add row and once for
// the edit row. The first value of a row is the operation, the third the request ID, and the two
// need not pair one to one: GranteesRead and GranteesReadOfType share the name and the ID
// Q::GranteesRead and differ only in the TYP parameter. Code that starts from the request ID
// therefore cannot tell these two operations apart by it.
std::vector<TCatalogueRow> GranteeRows() {
  using namespace catalogue_rows;
  // The flag after the request ID is true only in the three remark rows, which are also the ones
  // with a CLS parameter; a new row has to set it deliberately. Rows that undo something repeat
  // the key of their counterpart: GranteeRelationDelete takes the same pair as GranteeRelationAdd,
  // and RemarkDelete takes CLS, ID and DAT of RemarkAdd without NOTE. Single values such as
  // DEFINITION are listed as results, while the FirstGuarded rows have an empty result list.
  return {
      // ---- Saved searches
      {SearchesRead, "SearchesRead", Q::SearchesRead, false, {{"GRANTEE"}}, {}, F::FirstGuarded},
      {SearchAdd, "SearchAdd", Q::SearchAdd, false, {{"ID"}, {"fields"}, {"DEFINITION"}}, {}},
      {SearchEdit, "SearchEdit", Q::SearchEdit, false, {{"ID"}, {"fields"}, {"DEFINITION"}}, {}},
      {SearchDelete, "SearchDelete", Q::SearchDelete, false, {{"ID"}}, {}},
      {SearchGetDefinition, "SearchGetDefinition", Q::SearchGetDefinition, false, {{"ID"}}, {{"DEFINITION"}}},
      {SearchSetDefinition, "SearchSetDefinition", Q::SearchSetDefinition, false, {{"ID"}, {"DEFINITION"}}, {}},
      // ---- Grantees and rights on objects
      {GranteesRead, "GranteesRead", Q::GranteesRead, false, {}, {}, F::FirstGuarded},
      {GranteesReadOfType, "GranteesRead", Q::GranteesRead, false, {{"TYP"}}, {}, F::FirstGuarded},
      {GranteeAdd, "GranteeAdd", Q::GranteeAdd, false, GranteeParams(), {}},
      {GranteeEdit, "GranteeEdit", Q::GranteeEdit, false, GranteeParams(), {}},
      {GranteeDelete, "GranteeDelete", Q::GranteeDelete, false, {{"ID"}}, {}},
      {GranteeMembersRead, "GranteeMembersRead", Q::GranteeMembersRead, false, {{"ID"}, {"DSDN"}}, {}, F::FirstGuarded},
      {GranteeMemberOfRead, "GranteeMemberOfRead", Q::GranteeMemberOfRead, false,
       {{"ID"}, {"DSDN"}}, {}, F::FirstGuarded},
      {GranteeRelationAdd, "GranteeRelationAdd", Q::GranteeRelationAdd, false, {{"GRANTEE"}, {"GRANTEE_PARENT"}}, {}},
      {GranteeRelationDelete, "GranteeRelationDelete", Q::GranteeRelationDelete, false,
       {{"GRANTEE"}, {"GRANTEE_PARENT"}}, {}},
      {GranteeChangePassword, "GranteeChangePassword", Q::GranteeChangePassword, false,
       {{"ID"}, {"PWD"}, {"OLD_PWD"}}, {}},
      {GranteeResetPassword, "GranteeResetPassword", Q::GranteeResetPassword, false, {{"ID"}, {"PWD"}}, {}},
      {GranteeChangeLanguage, "GranteeChangeLanguage", Q::GranteeChangeLanguage, false, {{"ID"}, {"LANG"}}, {}},
      {RightsOnObjectRead, "RightsOnObjectRead", Q::RightsOnObjectRead, false, {{"CLASS"}, {"ID"}}, {{"RIGHS"}}},
      {RightsOnObjectGrant, "RightsOnObjectGrant", Q::RightsOnObjectGrant, false,
       {{"CLASS"}, {"ID"}, {"GRANTEE"}, {"ACL"}}, {}},
      {RightsOnObjectRevoke, "RightsOnObjectRevoke", Q::RightsOnObjectRevoke, false,
       {{"CLASS"}, {"ID"}, {"GRANTEE"}, {"ACL"}}, {}},
      // ---- Remarks
      {RemarkAdd, "RemarkAdd", Q::RemarkAdd, true, {{"CLS"}, {"ID"}, {"DAT"}, {"NOTE"}}, {}},
      {RemarkDelete, "RemarkDelete", Q::RemarkDelete, true, {{"CLS"}, {"ID"}, {"DAT"}}, {}},
      {RemarksRead, "RemarksRead", Q::RemarksRead, true,
       {{"CLS"}, {"storage", R::WhenGiven}, {"ID"}}, {}, F::FirstGuarded},
      // ---- Settings, statistics and messages
      {SettingsUpdate, "SettingsUpdate", Q::SettingsUpdate, false, {{"NAME"}, {"VAL"}}, {}},
      {SettingsDelete, "SettingsDelete", Q::SettingsDelete, false, {{"NAME"}}, {}},
      {SettingsRead, "SettingsRead", Q::SettingsRead, false, {}, {}, F::FirstGuarded},
      {GetLockedRecords, "GetLockedRecords", Q::GetLockedRecords, false, {}, {{"lockedRecords"}}},
      {GetLoggedUsers, "GetLoggedUsers", Q::GetLoggedUsers, false, {}, {{"loggedUsers"}}},
      {PostServerMessage, "PostServerMessage", Q::PostServerMessage, false,
       {{"session"}, {"user"}, {"host"}, {"message"}, {"propagated"}}, {}},
  };
}

}  // namespace velmoran
