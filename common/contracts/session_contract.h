// The session contract: the one interface through which the client side reaches the
// server (ISession, made of the request groups of common/contracts/*_requests.h), with its
// companions: the grantee view of the session (IGrantee, ISessionGrantee), the server-message
// dispatcher and subscriber (IEventDispatcher, ISessionEventDispatcher, IOnServerMessage), the
// frame observer (ISessionDiagnostics) and the client extension IClientSession.
//
// Conventions of every operation:
//  - an argument named transaction may be null (no transaction);
//  - messages arguments are optional; when given they receive the state messages the
//    server returns;
//  - operations without a result signal failure by raising the structured error;
//  - operations that return rows return an empty row set when the server sends none.
// SQL texts travel to the server as given; values travel only as bound parameters.
//
// Threads: the session serialises each request with its response, so operations may be
// called from any thread. Subscribers receive OnServerMessage on the dispatching thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/base/base_interface.h"
#include "common/base/date_time.h"
#include "common/base/types.h"
#include "common/base/variant.h"
#include "common/contracts/data_array.h"
#include "common/contracts/document_requests.h"
#include "common/contracts/generator_search_requests.h"
#include "common/contracts/grantee_requests.h"
#include "common/contracts/identity_requests.h"
#include "common/contracts/interfaces_ahead.h"
#include "common/contracts/record_requests.h"
#include "common/contracts/schema_kinds.h"
#include "common/contracts/storage_requests.h"
#include "common/contracts/transaction_contract.h"
#include "common/model/data_class_interface.h"  // IGrantee

namespace velmoran {

class TStream;
class IParameters;
class ICondition;
class ISorting;
class INamedProperties;
class IRecordLockInfos;
class ILoggedUsers;
class IFileTransfer;
class IServerMessage;
class ISessionGrantee;
class ISessionEventDispatcher;
class ISessionDiagnostics;
struct TStorageSettings;

// Returns a new communication session; a client session calls it again for a clone.
class ISession;
using TSessionCreator = std::function<RefPtr<ISession>()>;

// The session's requests, in the order of their groups. Its parents are the six group
// interfaces instead of IBaseInterface itself, which each of them derives from virtually (so
// the session is one IBaseInterface still): a request is declared once, in its group, and a
// holder of one group names only that group. The communication session implements them all.
class ISession : public virtual IIdentityRequests,
                 public virtual IStorageRequests,
                 public virtual IGeneratorSearchRequests,
                 public virtual IGranteeRequests,
                 public virtual IRecordRequests,
                 public virtual IDocumentRequests {};

// {97903F0E-F9AE-4BC3-BCAB-A0D856D16041}
inline constexpr const char* IID_IClientSession = "{97903F0E-F9AE-4BC3-BCAB-A0D856D16041}";

class IClientSession : public virtual ISession {
public:
  // True when the connection runs over TLS.
  virtual bool IsSecureConnection() = 0;
};

// IGrantee, the view of a user or group, is declared with the class model
// (common/model/data_class_interface.h).

// {3F137C1E-A6BB-4AD3-AB98-ADC1BCB22ADF}
inline constexpr const char* IID_ISessionGrantee = "{3F137C1E-A6BB-4AD3-AB98-ADC1BCB22ADF}";

// The session's read-only view of the logged user: what the last successful login
// returned and what the login was given. Its setters change nothing, GetEnabled is true
// and GetGranteeType is 1. Membership questions belong to the client session's logged
// user; here they raise the messages below.
class ISessionGrantee : public virtual IGrantee {
public:
  virtual std::string GetGranteeComputer() = 0;
  virtual std::string GetGranteeComputerUID() = 0;
  virtual std::string GetGranteeApplicationType() = 0;
  // UTC.
  virtual TDateTime GetGranteeLastLoginAt() = 0;
};

inline constexpr const char* SSessionGranteeIsMemberOf =
    "ISessionGrantee.IsMemberOf() is not available on the client side. Use LoggedUser.IsMemberOf().";
inline constexpr const char* SSessionGranteeIsAdministrator =
    "ISessionGrantee.IsAdministrator is not available on the client side. Use LoggedUser.IsAdministrator.";
inline constexpr const char* SSessionGranteeIsDeveloper =
    "ISessionGrantee.IsDeveloper is not available on the client side. Use LoggedUser.IsDeveloper.";

class IEventDispatcher : public virtual IBaseInterface {
public:
  // Adds the subscriber unless it is already there.
  virtual void Subscribe(IInterface* subscriber) = 0;
  // Removes the subscriber when present.
  virtual void Unsubscribe(IInterface* subscriber) = 0;
};

class ISessionEventDispatcher : public virtual IEventDispatcher {
public:
  // Calls OnServerMessage(this session, message) on every subscriber that answers
  // IOnServerMessage, in the order of subscription.
  virtual void DoServerMessage(IServerMessage* message) = 0;
};

// {DA000000-D0C1-0000-0000-ABABDDD12302}. The query where-node interface carries the same
// identifier; subscribers are recognised by dynamic_cast to this type, so the two are
// never confused.
inline constexpr const char* IID_IOnServerMessage = "{DA000000-D0C1-0000-0000-ABABDDD12302}";

class IOnServerMessage : public virtual IInterface {
public:
  virtual void OnServerMessage(ISession* session, IServerMessage* message) = 0;
};

// Observer of the frames the connection writes and reads. frame is the JSON frame and text
// an indented rendering of it, both with the values of secret parameters (passwords,
// tokens, session ids) masked; path is the request path for a request and "response" for
// a response.
class ISessionDiagnostics : public virtual IInterface {
public:
  virtual void OnSend(TStream* frame, const std::string& path, const std::string& text) = 0;
  virtual void OnReceive(TStream* frame, const std::string& path, const std::string& text) = 0;
};

}  // namespace velmoran
