// TDataClasses: a list of data classes, the records of the class of classes. The session
// keeps one with every class of the server (made with allClasses); the logged user and
// other grantees have one with the classes they may read; all of them share the session
// list's class objects.
//
//   Load: the session's list loads its rows as class records of its own. Any other list
//     takes, for each row, the session list's class of that ID (or a new class record
//     made by the session's list and loaded from the row, which the session's list does
//     not hold), gives it the row's ACL when the rows carry one, translates its LABEL by
//     the class's localisation when the session reads translations (the cache folder then
//     follows the translated label), and holds it without owning it. Either way the classes are then sorted so that every class follows its
//     base class (BASE); a cycle among base classes raises.
//   Add: the session's list makes the class; any other list has the session's list make
//     it and then owns it too. A class added through a list is named "CLS" and the
//     system's millisecond tick count, labelled "New Class", FLAGS 0.
//   RetrieveClassMetas: fetches the metadata of every class changed since the time kept
//     in the "$cache" file of the classes folder (every class without one), hands each
//     item to its class, and keeps the new time when anything came back.
//
// Ownership: counted, like every record list; the classes are counted records.
//
// Threads: one thread at a time.
#pragma once

#include <string>

#include "client/records/list/data_records.h"

namespace velmoran {

class TDataClass;

class TDataClasses : public TDataRecords {
public:
  // The list over the session's class of classes; with allClasses it is a list of every
  // class and reads with its security switched off.
  TDataClasses(TRecordSession* session, bool allClasses);

  bool AllClasses() const noexcept { return fAllClasses; }
  std::string ObjectType() const override { return "CLASS"; }
  // The classes folder: the cache root, then "Classes".
  std::string CacheDir() override;

  void Load(IData* data) override;
  using TDataRecords::Add;
  RefPtr<TRecord> Add() override;
  // The inherited Add typed as a class, under a name of its own: Add answers RefPtr<TRecord>,
  // and C++ has no covariant smart pointer.
  RefPtr<TDataClass> AddClass();
  void AfterAdd(TRecord* record) override;
  RefPtr<TRecord> CreateRecord() override;
  RefPtr<TRecords> CreateRecords() override;
  // Any list but the session's refreshes the session's list first.
  void Refresh(bool clearCache) override;
  // Only from another class list.
  void Assign(TRecords* source) override;

  // The first class, in list order, whose ID, NAME or JSNAME equals the text (with case);
  // null when there is none.
  virtual TDataClass* GetByID(const std::string& id);
  virtual TDataClass* GetByName(const std::string& name);
  virtual TDataClass* GetByJSName(const std::string& jsName);
  TDataClass* First() const;
  TDataClass* Get(int32_t index) const;
  // Appends the class without copying and attached to this list (which becomes its
  // owner); the list is not searched first.
  virtual void AppendClass(TDataClass* dataClass);
  // Takes the class out of the list; nothing when it does not stand in it.
  virtual void RemoveClass(TDataClass* dataClass);

  // The bulk fetch of the classes changed on the server since the last one.
  void RetrieveClassMetas();
  // The file that keeps the time of the last bulk fetch: "$cache" in the classes folder.
  std::string ClassMetasFile();

private:
  // The session's list of every class; null while the session has none.
  TDataClasses* SessionList() const;
  bool IsSessionList() const { return SessionList() == this || !SessionList(); }
  // The rows as the session list's class objects, held but not owned.
  void LoadShared(TDataClasses& sessionList, IData* data);
  void SortByBase();

  bool fAllClasses;
};

// The session's data class of that NAME (exact), for the lists made over one system class;
// EClientError "The data class <name> does not exist." (raised as listClass's Create) when
// the session has none.
IDataClass* RequireSessionDataClass(TRecordSession* session, const std::string& name, const char* listClass);

}  // namespace velmoran
