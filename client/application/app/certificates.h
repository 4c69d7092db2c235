// Certificates: records of the data class "SYS$CERT" with a name, the password of the key
// and an expiry date; the certificate itself is the record's top-level document file
// "cert" and its key the file "key".
//
// TCertificates: the session's list of the certificates whose owner (OUSR) is the logged
// user or one of the user's groups; none while the server has no "SYS$CERT". Every update
// sends all fields.
//
// Threads: the engine's thread.
#pragma once

#include <string>

#include "client/records/list/data_records.h"
#include "client/records/core/data_record.h"
#include "common/base/date_time.h"

namespace velmoran {

class TRecordSession;
class TSessionTypedLists;

inline constexpr const char* kCertificateClass = "SYS$CERT";

class TCertificate : public TDataRecord {
public:
  using TDataRecord::TDataRecord;
  RefPtr<TRecord> CreateRecord() override;

  std::string GetName() const;
  void SetName(const std::string& value);
  std::string GetPassword() const;
  void SetPassword(const std::string& value);
  TDateTime GetExpiresOn() const;
  void SetExpiresOn(TDateTime value);
  // The local path of the fetched "cert" file; EClientError ("GetCert") without one.
  std::string GetCert();
  // The local path of the fetched "key" file; EClientError ("GetCertKey") without one.
  std::string GetCertKey();
  // Makes a copy of the file at the path the "cert" file (its content replaced, or the row
  // added); the row keeps its name whatever the source's extension.
  void SetCert(const std::string& path);
  // The same for the "key" file.
  void SetCertKey(const std::string& path);
};

class TCertificates : public TDataRecords {
public:
  // Over the session's "SYS$CERT" (EClientError when it has none), every certificate of it.
  explicit TCertificates(TRecordSession* session);
  TCertificates(TRecordSession* session, IDataClass* dataClass);
  RefPtr<TRecord> CreateRecord() override;
  RefPtr<TRecords> CreateRecords() override;
  TCertificate* Get(int32_t index) const { return TRecords::Get<TCertificate>(index); }
  // The first active certificate of that name; null when none.
  TCertificate* GetByName(const std::string& name) const;

  static RefPtr<TCertificates> MakeSessionList(TSessionTypedLists& session);
  // Opens the list once it stands as the session's (a failed opening keeps it).
  static void CompleteSessionList(TSessionTypedLists& session, TCertificates& list);

private:
  TRecordSession* fSession;  // not owned
};

// The session's list of the logged user's certificates (List<TCertificates>()); null while the
// session has no "SYS$CERT". A free function of this layer taking the session, not a session
// member: the session lies in a lower layer than TCertificates.
RefPtr<TCertificates> GetCertificates(TSessionTypedLists& session);

}  // namespace velmoran
