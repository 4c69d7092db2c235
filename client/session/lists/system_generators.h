// TSystemGenerators: the server's named number sequences (records of "SYS$GENERATOR"), the
// session's list of them, read once with "/generator/read" and kept to logout. Its fields
// come from "generators.fields" next to the program: ID, NAME, CODE (the generator's script
// code), STARTWITH and INCREMENTBY.
//
// A generator is saved with "/generator/add" (new) or "/generator/edit" (modified; a stored
// one that is not modified sends nothing) and deleted with "/generator/delete" (stored ones
// only). After every save the session's generator script ("$generators.js") is made again
// from the list and evaluated; a failing evaluation is reported as a warning and leaves the
// classes of the previous one in place. A failed add or edit stops the save before that.
//
// The script object of a generator (an instance of its script class, made by the first
// record that draws a value from it) is kept strong while attached; a save lets it go.
//
// Ownership: counted; the session holds the list, the list its records.
//
// Threads: one thread at a time.
#pragma once

#include <string>

#include "common/model/generator_interface.h"
#include "common/model/record.h"
#include "common/model/records.h"

namespace velmoran {

class TSessionTypedLists;
class TSystemGenerators;

inline constexpr const char* kGeneratorClass = "SYS$GENERATOR";
inline constexpr const char* kGeneratorFieldsFile = "generators.fields";

class TSystemGenerator : public TRecord, public virtual IGenerator {
public:
  TSystemGenerator(TSessionTypedLists* session, TClassFields* fields, TSystemGenerators* records);
  ~TSystemGenerator() override;

  std::string ObjectType() const override { return "SYSTEMGENERATOR"; }
  std::string KeyField() const override { return "ID"; }
  RefPtr<TRecord> CreateRecord() override;
  // Only a generator is accepted.
  void Assign(TRecord* source) override;

  std::string GetID() override;
  std::string GetName() override;
  void SetName(const std::string& value) override;
  std::string GetCode() override;
  void SetCode(const std::string& value) override;
  int32_t GetStart() override;
  void SetStart(int32_t value) override;
  int32_t GetIncrement() override;
  void SetIncrement(int32_t value) override;
  // The server's next value of the sequence named NAME.
  Variant NextValue() override;
  // A stored generator restarts at the value on the server; nothing for a new one.
  void Reset(int32_t toValue);

  // Remembers whether the generator was changed: an unchanged one counts as modified while
  // it is saved, and sends nothing.
  void Save() override;

  RefPtr<Tv8JsObject> GetJsObject() override;
  void SetJsObject(Tv8JsObject* object) override;

protected:
  void BeforeSave(bool& allowSave) override;
  void BeforeDelete(bool& allowDelete, bool& keepDeleted) override;

private:
  TSessionTypedLists& OwnSession() const;

  RefPtr<Tv8JsObject> fJsObject;  // strong while held
  bool fSavingChanges = false;    // the save under way has changes to send
};

// The generator list's Get over a record list, whose own Get answers records: the list's
// IGenerators::Get reaches the class through GeneratorAt.
class TGeneratorsForwarding : public virtual IGenerators {
public:
  RefPtr<IGenerator> Get(int32_t index) const final { return GeneratorAt(index); }

protected:
  virtual RefPtr<IGenerator> GeneratorAt(int32_t index) const = 0;
};

class TSystemGenerators : public TRecords, public TGeneratorsForwarding {
public:
  // Over the fields of "generators.fields" in the program's files folder.
  explicit TSystemGenerators(TSessionTypedLists* session);
  TSystemGenerators(TSessionTypedLists* session, TClassFields* fields);

  std::string ObjectType() const override { return "SYSTEMGENERATOR"; }
  std::string KeyField() const override { return "ID"; }
  RefPtr<TRecords> CreateRecords() override;
  RefPtr<TRecord> CreateRecord() override;
  std::string CacheDir() override;
  // Only a generator list is accepted.
  void Assign(TRecords* source) override;
  // Reads the generators once.
  void Open() override;

  // --- IGenerators; Get(index) on the list answers the record, as on every record list.
  using TRecords::Get;
  int32_t Count() const override { return TRecords::Count(); }
  // The first generator of exactly that ID or NAME; null when none.
  RefPtr<IGenerator> GetByID(const std::string& id) const override;
  RefPtr<IGenerator> GetByName(const std::string& name) const override;

  // The typed Get of the list: Get(index) here is the interface's (IGenerators, answering
  // IGenerator), so the generator row comes from this or from the base's
  // Get<TSystemGenerator>(index).
  TSystemGenerator* GetGenerator(int32_t index) const { return Get<TSystemGenerator>(index); }

  // The fields of "generators.fields" in the program's files folder.
  static RefPtr<TClassFields> LoadFields();

  template <class Session>
  static RefPtr<TSystemGenerators> MakeSessionList(Session& session) {
    return session.LoginState().IsLoggedIn() ? RefPtr<TSystemGenerators>(New<TSystemGenerators>(&session)) : nullptr;
  }
  template <class Session>
  static void CompleteSessionList(Session&, TSystemGenerators& list) {
    list.Open();
  }

protected:
  void AfterAdd(TRecord* record) override;
  RefPtr<IGenerator> GeneratorAt(int32_t index) const override { return RefPtr<IGenerator>(GetGenerator(index)); }

private:
  TSessionTypedLists* fOwner;  // not counted: the session outlives its lists
};

}  // namespace velmoran
