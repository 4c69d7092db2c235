// TOrvPersistent: the base of persistent objects that load and save themselves - to
// text, streams and files - with a chosen option set, and that tell their owners while a
// load or save is under way. IsLoading, IsSaving and IsDestroying answer for the whole
// chain of owners: an owner that answers IPersistentState (persistent objects and the
// owned collections and their items) is asked in turn.
//
// Threads: one thread at a time, as its owner.
#pragma once

#include <cstdint>
#include <string>

#include "common/base/persistent.h"
#include "common/serialization/published_properties.h"
#include "common/serialization/serialization_context.h"

namespace velmoran {

// The state that owned objects ask their owner chain for. Not counted.
class IPersistentState {
public:
  virtual bool GetIsLoading() const = 0;
  virtual bool GetIsSaving() const = 0;
  virtual bool GetIsDestroying() const = 0;

protected:
  ~IPersistentState() = default;
};

// Loading and saving counts and the destroying flag of one link of an owner chain; each
// question is answered by this link first, then by the next owner (OwnerState).
class TPersistentState : public IPersistentState {
public:
  bool GetIsLoading() const override;
  bool GetIsSaving() const override;
  bool GetIsDestroying() const override;
  bool IsLoading() const { return GetIsLoading(); }
  bool IsSaving() const { return GetIsSaving(); }
  bool IsDestroying() const { return GetIsDestroying(); }
  // true adds one to the loading count, false takes one away.
  void SetLoading(bool loading) noexcept { fLoading += loading ? 1 : -1; }

protected:
  ~TPersistentState() = default;
  // The next owner that answers these questions; null ends the chain.
  virtual const IPersistentState* OwnerState() const noexcept = 0;
  // Descendants whose destructors free owned objects call this first, so that those
  // objects already see IsDestroying.
  void MarkDestroying() noexcept { fDestroying = true; }

  // Counts a load or save for the duration of a scope, also when it is left by an error.
  class TCountScope {
  public:
    explicit TCountScope(int32_t& count) noexcept : fCount(count) { ++fCount; }
    ~TCountScope() { --fCount; }
    TCountScope(const TCountScope&) = delete;
    TCountScope& operator=(const TCountScope&) = delete;

  private:
    int32_t& fCount;
  };
  TCountScope LoadingScope() noexcept { return TCountScope(fLoading); }
  TCountScope SavingScope() noexcept { return TCountScope(fSaving); }

private:
  int32_t fLoading = 0;
  int32_t fSaving = 0;
  bool fDestroying = false;
};

class TOrvPersistent : public TPersistent, public virtual IPublished, public TPersistentState {
public:
  // Publishes nothing itself; descendants pass this table as their parent.
  VELMORAN_PUBLISHED_PROPERTIES

  TOrvPersistent() = default;
  // The owner is not owned and may be null.
  explicit TOrvPersistent(TObject* parent) : fParent(parent) {}
  ~TOrvPersistent() override { MarkDestroying(); }

  virtual void LoadFromStream(TStream& stream, TSerializationOptions options);
  virtual void SaveToStream(TStream& stream, TSerializationOptions options);
  // Reads the file through a 32 KiB buffered file stream (EFOpenError when it cannot be
  // opened; nothing is read then).
  virtual void LoadFromFile(const std::string& fileName, TSerializationOptions options);
  // Creates the file (emptying an existing one) and writes it through a 32 KiB buffered
  // file stream.
  virtual void SaveToFile(const std::string& fileName, TSerializationOptions options);
  virtual void FromString(std::string_view text, TSerializationOptions options);
  virtual std::string ToString(TSerializationOptions options);

  TObject* Parent() const noexcept { return fParent; }

protected:
  const IPersistentState* OwnerState() const noexcept override {
    return dynamic_cast<const IPersistentState*>(fParent);
  }

private:
  TObject* fParent = nullptr;  // not owned
};

}  // namespace velmoran
