// IIdentityRequests: the first group of the session's requests (ISession,
// common/contracts/session_contract.h): who and where the session is, the server's time,
// and its transactions and frame observer.
//
// Every request follows the conventions of the session contract: an argument named
// transaction may be null (no transaction); messages arguments are optional; a request
// without a result raises the server's structured error on failure; rows are an empty set
// when the server sends none. Threads: any (the session serialises each request).
#pragma once

#include <cstdint>
#include <string>

#include "common/base/base_interface.h"
#include "common/base/date_time.h"
#include "common/base/smart_pointer.h"
#include "common/contracts/transaction_contract.h"

namespace velmoran {

class INamedProperties;
class ISessionGrantee;
class ISessionDiagnostics;

class IIdentityRequests : public virtual IBaseInterface {
public:
  // The server's session identifier from the last login; 0 before.
  virtual int64_t ID() = 0;
  // The system tick count in milliseconds when the session object was made.
  virtual int64_t CreatedAt() = 0;
  // The system text of the last login: host, optionally a colon and the port.
  virtual std::string System() = 0;
  // The server's description of itself, fetched on each call.
  virtual RefPtr<INamedProperties> ServerInfo() = 0;
  virtual TDateTime ServerTime() = 0;
  // The logged user, as the session object itself.
  virtual RefPtr<ISessionGrantee> Grantee() = 0;
  virtual RefPtr<ITransactions> Transactions() = 0;
  // A new transaction of this session, not yet started.
  virtual RefPtr<ITransaction> AcquireTransaction() = 0;
  virtual RefPtr<ISessionDiagnostics> GetDiagnostics() = 0;
  virtual void SetDiagnostics(ISessionDiagnostics* observer) = 0;
};

}  // namespace velmoran
