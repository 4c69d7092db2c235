// Temporary data classes: data classes that exist only in this client, made for query and
// SQL results whose columns match no stored class. Each is a record of the class of
// classes ("SYS$CLASS") with a key of its own; the script classes generated for it are
// evaluated in the session's script context, and the record list made for it
// (TTemporaryDataClassDataRecords) flags the class unused when it goes.
//
// The session keeps the table of its temporary classes (TTemporaryDataClasses, a session
// extension): key -> class, new keys from 10000. The table holds a reference on each class
// until the class leaves the context; its key then stays with no class and is given to the
// next class made. Before every fiftieth class made (the first included) the context
// collects garbage, the classes flagged unused leave the context (and the table), and
// garbage is collected again. When the context is torn down, every temporary class leaves it.
//
// Threads: the table and the creation counter are guarded by the table's mutex: the
// asynchronous query and SQL members read results on the task pool, and the last reference
// to a class or list may go on any thread. The table's own reference keeps every class it
// names alive, so that no walk of the table meets a class being destroyed. Making a class,
// generating and evaluating its script and removing script classes run on the context's
// thread (Make hands them over and waits).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "client/records/classes/data_class.h"
#include "client/records/list/data_records.h"
#include "client/session/session_extension.h"
#include "common/base/interfaced_object.h"
#include "platform/mutex.h"

namespace velmoran {

class TSessionScriptHost;
class Tv8Context;
class TTemporaryDataClass;

// The guarded state of a session's temporary classes.
class TTemporaryDataClassTable : public TInterfacedObject {
public:
  static constexpr int32_t kFirstKey = 10000;
  static constexpr int32_t kCollectionPeriod = 50;
  ~TTemporaryDataClassTable() override;

  // Takes the class out of the table (its key stays, with no class); nothing when the key
  // names another class.
  void Release(TTemporaryDataClass* cls);

  TMutex lock;
  std::map<int32_t, RefPtr<TTemporaryDataClass>> entries GUARDED_BY(lock);  // nil once the class left
  int32_t nextKey GUARDED_BY(lock) = kFirstKey;
  int32_t created GUARDED_BY(lock) = 0;  // classes made so far
};

class TTemporaryDataClass : public TDataClass {
public:
  // A new class record of the session's class of classes, registered in the table: the key
  // of a class that left when there is one (the last such key), else the next new key; the
  // classes flagged unused that it meets leave the context and the table. Counts one
  // creation.
  // In place of (context, session, class of classes, owning list): the class of classes is
  // the one of the session's class list, the class belongs to no list, and the table is the
  // session's (its temporary classes live with it, not in the process).
  TTemporaryDataClass(TSessionScriptHost* session, Tv8Context* context, TTemporaryDataClassTable* table);

  int32_t Index() const noexcept { return fIndex; }
  Tv8Context* Context() const noexcept { return fContext; }
  bool IsUnused() const noexcept { return fUnused.load(); }
  void FlagAsUnused() noexcept { fUnused.store(true); }
  // Releases the script class templates of the class and removes its record and list
  // classes (script name, script name + "s") from the context; nothing without a context.
  // On the context's thread.
  void RemoveFromContext();
  // The folder of temporary classes: the classes folder followed by "/Temporary".
  static std::string TemporaryClassRootDir();

private:
  TSessionScriptHost* fSession;  // not counted: the session outlives its classes' script side
  Tv8Context* fContext;
  int32_t fIndex = -1;
  std::atomic<bool> fUnused{false};
};

// The record list made for a temporary class: flags the class unused when it goes.
class TTemporaryDataClassDataRecords : public TDataRecords {
public:
  using TDataRecords::TDataRecords;
  ~TTemporaryDataClassDataRecords() override;
};

class TTemporaryDataClasses : public TSessionExtension {
public:
  TTemporaryDataClasses();

  void ContextDestroyed() override { RemoveAllFromContext(); }

  // Every class leaves the table (the session's extensions go before its engine).
  ~TTemporaryDataClasses() override;
  // The class of that key; null when none.
  RefPtr<TTemporaryDataClass> Get(int32_t index);
  // The first class in key order with that script name (case-sensitive); null when none.
  RefPtr<TTemporaryDataClass> Get(const std::string& jsName);
  int32_t CreatedCount();

  // On the context's thread: the collection step when the creation count is a multiple of
  // the period, then a new class, which `shape` names and fills; then its script class is
  // generated and evaluated in a block. Generator errors go to the session's Error.
  // From any thread: the work is handed to the context's thread.
  RefPtr<TTemporaryDataClass> Make(TSessionScriptHost& session, const std::function<void(TTemporaryDataClass&)>& shape);

  void RemoveUnusedFromContext();
  void RemoveAllFromContext();

  // The session's table; made on the context's thread when called from another one.
  // The temporary classes' class functions RemoveUnusedFromContext, RemoveAllFromContext,
  // Get(index) and Get(name) are this table's members, reached through Of, since the table
  // is per session rather than one for the class.
  static TTemporaryDataClasses& Of(TSessionScriptHost& session);

private:
  void RemoveFromContext(bool unusedOnly);

  RefPtr<TTemporaryDataClassTable> fTable;
};

}  // namespace velmoran
