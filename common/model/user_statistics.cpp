/*
 * Ties the logged-in user record to its JSON keys and turns the whole list into text and back. The
 * property table describes one record to the serializer, while _Add is the hook by which the list
 * creates an entry for it. Add goes through the same hook, so parsed and hand-made entries end up
 * in one owning list.
 */
#include "common/model/user_statistics.h"

#include "common/serialization/serialization_helpers.h"

namespace velmoran {

const TPropertyTable& TLoggedUser::PropertyTable() {
  static const TPropertyTable table(nullptr, {
      Property<&TLoggedUser::fSessionID>("sid"),
      Property<&TLoggedUser::fID>("id"),
      Property<&TLoggedUser::fUserName>("userName"),
      Property<&TLoggedUser::fLabel>("label"),
      Property<&TLoggedUser::fComputer>("computer"),
      Property<&TLoggedUser::fIPAddress>("ipAddress"),
      Property<&TLoggedUser::fLastLoginAt>("lastLoginAt").DateTime(),
      Property<&TLoggedUser::fLastRequestAt>("lastRequestAt").DateTime(),
      Property<&TLoggedUser::fBytesSent>("bytesSent"),
      Property<&TLoggedUser::fBytesReceived>("bytesReceived"),
      Property<&TLoggedUser::fApplicationType>("applicationType"),
  });
  return table;
}

void TLoggedUser::Assign(ILoggedUserStatistics* source) {
  if (!source) {
    fSessionID = -1;
    fID.clear();
    fLastLoginAt = 0;
    fLabel.clear();
    fComputer.clear();
    fIPAddress.clear();
    fUserName.clear();
    fBytesReceived = 0;
    fBytesSent = 0;
    fLastRequestAt = 0;
    fApplicationType.clear();
    return;
  }
  fSessionID = source->GetSID();
  fID = source->GetID();
  fLastLoginAt = source->GetLastLoginAt();
  fLabel = source->GetLabel();
  fComputer = source->GetComputer();
  fIPAddress = source->GetIPAddress();
  fUserName = source->GetUserName();
  fBytesReceived = source->GetBytesReceived();
  fBytesSent = source->GetBytesSent();
  fLastRequestAt = source->GetLastRequestAt();
  fApplicationType = source->GetApplicationType();
}

TObject* TLoggedUsers::_Add() {
  auto* user = new TLoggedUser();  // the owning list frees it
  fList.Add(user);
  return user;
}

// The downcast holds because _Add creates nothing but TLoggedUser; a change of the class created
// there must be made here too.
ILoggedUserStatistics* TLoggedUsers::Add() { return static_cast<TLoggedUser*>(_Add()); }

void TLoggedUsers::FromString(const std::string& text) {
  // Frees the present entries before parsing, so pointers handed out earlier end here, and text
  // that fails to parse does not bring the old entries back.
  Clear();
  StringToObject(text, this, soPreferText | soJSON);
}

std::string TLoggedUsers::ToString() {
  return ObjectToString(this, soPreferText | soIgnoreDefaults | soIgnoreEmptyValues | soJSON);
}

}  // namespace velmoran
