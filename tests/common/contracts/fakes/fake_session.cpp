/*
 * Plays back a prepared login, records the calls that reach the session and passes server messages
 * on to subscribers. Logins and SQL calls go into a call list under fLock, and readers get copies
 * of that list and of the last SQL call. SQL calls return no data, so a test looks at LastSQL() to
 * see what arrived. Acquired transactions share the session's in-memory server and its list of
 * open transactions, and they send their SQL back through the same session.
 */
#include "common/contracts/fakes/fake_session.h"

#include <algorithm>

namespace velmoran::fakes {

void TFakeSessionEventDispatcher::Subscribe(IInterface* subscriber) {
  if (!subscriber) return;
  std::lock_guard<std::mutex> guard(fLock);
  // A repeated subscription of the same pointer is dropped, so a message reaches it once and one
  // Unsubscribe is enough.
  for (const auto& s : fSubscribers)
    if (s.get() == subscriber) return;
  fSubscribers.emplace_back(subscriber);
}

void TFakeSessionEventDispatcher::Unsubscribe(IInterface* subscriber) {
  std::lock_guard<std::mutex> guard(fLock);
  fSubscribers.erase(std::remove_if(fSubscribers.begin(), fSubscribers.end(),
                                    [subscriber](const RefPtr<IInterface>& s) { return s.get() == subscriber; }),
                     fSubscribers.end());
}

void TFakeSessionEventDispatcher::DoServerMessage(IServerMessage* message) {
  // Delivery works on a copy taken under the lock. A listener can then call Subscribe or
  // Unsubscribe from OnServerMessage, which would block on the non-recursive fLock if it were
  // still held. Such changes count from the next message.
  std::vector<RefPtr<IInterface>> subscribers;
  {
    std::lock_guard<std::mutex> guard(fLock);
    subscribers = fSubscribers;
  }
  for (const auto& s : subscribers)
    if (auto* listener = dynamic_cast<IOnServerMessage*>(s.get())) listener->OnServerMessage(fSession, message);
}

TFakeSession::TFakeSession()
    : fTransactions(New<TFakeTransactions>()), fDispatcher(New<TFakeSessionEventDispatcher>(this)) {}

std::vector<std::string> TFakeSession::Calls() const {
  std::lock_guard<std::mutex> guard(fLock);
  return fCalls;
}

TSQLCall TFakeSession::LastSQL() const {
  std::lock_guard<std::mutex> guard(fLock);
  return fLastSQL;
}

void TFakeSession::Record(const std::string& call) {
  std::lock_guard<std::mutex> guard(fLock);
  fCalls.push_back(call);
}

void TFakeSession::SetLoginAnswer(int64_t loginSessionID, const TSessionGranteeInfo& info) {
  std::lock_guard<std::mutex> guard(fLock);
  fLoginSessionID = loginSessionID;
  fLoginInfo = info;
}

TDataArray TFakeSession::GranteeLogin(const std::string&, const std::string& userName, const std::string&,
                                      const std::string& computerName, const std::string& computerID,
                                      const std::string& applicationType) {
  // Record takes fLock itself, so it must stay outside the block below that locks the same mutex.
  Record("GranteeLogin");
  TSessionGranteeInfo info;
  int64_t id;
  {
    std::lock_guard<std::mutex> guard(fLock);
    info = fLoginInfo;
    id = fLoginSessionID;
  }
  // A name given to SetLoginAnswer wins over userName. The computer and application fields are
  // overwritten from the arguments whatever the answer held.
  if (info.Name.empty()) info.Name = userName;
  info.Computer = computerName;
  info.ComputerUID = computerID;
  info.ApplicationType = applicationType;
  info.LastLoginAt = NowUTC();
  SetGranteeInfo(info);
  fID = id;
  return {};
}

RefPtr<ITransaction> TFakeSession::AcquireTransaction() {
  return RefPtr<ITransaction>(New<TFakeTransaction>(&fServer, fTransactions.get(), this));
}

void TFakeSession::RecordSQL(const char* kind, ITransaction* transaction, const std::string& text,
                             IParameters* parameters) {
  // The call is built before fLock is taken, so the IParameters methods run without the lock. The
  // transaction is kept as a plain pointer, which does not keep it alive.
  TSQLCall call;
  call.Kind = kind;
  call.Transaction = transaction;
  call.Text = text;
  call.HasParams = parameters != nullptr;
  if (parameters)
    for (int32_t k = 0; k < parameters->Count(); ++k) {
      RefPtr<IParameter> p = parameters->Get(k);
      call.Params.emplace_back(p->GetName(), p->GetValue());
    }
  std::lock_guard<std::mutex> guard(fLock);
  // Kind must be read before the move below empties call. One lock covers both writes, so
  // concurrent calls cannot leave fLastSQL out of step with the last SQL entry in fCalls.
  fCalls.push_back(call.Kind == "sql" ? "ExecuteSQL" : "ExecuteSQLProcedure");
  fLastSQL = std::move(call);
}

RefPtr<IData> TFakeSession::ExecuteSQL(ITransaction* transaction, const TStorageArray&, const std::string& sql,
                                       IParameters* parameters) {
  RecordSQL("sql", transaction, sql, parameters);
  return nullptr;
}

RefPtr<IData> TFakeSession::ExecuteSQLProcedure(ITransaction* transaction, const TStorageArray&,
                                                const std::string& procedureName, IParameters* parameters) {
  RecordSQL("procedure", transaction, procedureName, parameters);
  return nullptr;
}

}  // namespace velmoran::fakes
