// Owned collections: TOrvCollectionBase is a collection of items of one item class that
// belong to it, with a parent object, loading and saving counters and a destroying flag
// whose state items and children query up the parent chain, and load and save to files,
// streams and text through the serializer. TOrvCollectionItem is its item base;
// TOrvCollection<T> adds typed access, an in-place sort and an enumerator. It is the
// collection twin of TOrvPersistent and shares its parent-chain rules: an owner that
// answers IPersistentState (persistent objects, owned collections and their items) is
// asked in turn.
//
// The collection answers IInterface without counting (_AddRef/_Release return -1): its
// owner frees it. Items are freed by their collection (last to first).
//
// Threads: one thread at a time, as its owner.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/containers/collection.h"
#include "common/serialization/orv_persistent.h"

namespace velmoran {

class TOrvCollectionItem : public TCollectionItem, public TPersistentState {
public:
  // An item inside the collection, with no own parent.
  explicit TOrvCollectionItem(TCollection* collection) : TCollectionItem(collection) {}
  // An item that belongs to no collection; the parent is not owned and may be null.
  explicit TOrvCollectionItem(TObject* parent) : TCollectionItem(nullptr), fParent(parent) {}

  // The item's own parent when set, else its collection.
  TObject* Parent() const noexcept;

protected:
  const IPersistentState* OwnerState() const noexcept override;

private:
  TObject* fParent = nullptr;  // not owned
};

class TOrvCollectionBase : public TCollection, public virtual IBaseInterface, public TPersistentState {
public:
  // The factory makes an item inside the given collection; the parent is not owned.
  TOrvCollectionBase(TItemFactory factory, TObject* parent) : TCollection(std::move(factory)), fParent(parent) {}
  // Sets IsDestroying before the items are freed.
  ~TOrvCollectionBase() override;

  // IInterface without counting.
  int32_t _AddRef() noexcept override { return -1; }
  int32_t _Release() noexcept override { return -1; }
  TObject* _obj() noexcept override { return this; }

  // An empty stream changes nothing; otherwise the items are replaced by the stream's.
  virtual void LoadFromStream(TStream& stream, TSerializationOptions options);
  virtual void SaveToStream(TStream& stream, TSerializationOptions options);
  // Reads the text into the collection (the reader empties it first).
  virtual void FromString(std::string_view text, TSerializationOptions options);
  virtual std::string ToString(TSerializationOptions options);
  // Through a 32 KiB buffered file stream; file errors raise before anything is read.
  void LoadFromFile(const std::string& fileName, TSerializationOptions options);
  // Creates (or empties) the file and writes through a 32 KiB buffered file stream.
  void SaveToFile(const std::string& fileName, TSerializationOptions options);

  bool IsEmpty() const noexcept { return Count() == 0; }
  TObject* Parent() const noexcept { return fParent; }

protected:
  const IPersistentState* OwnerState() const noexcept override {
    return dynamic_cast<const IPersistentState*>(fParent);
  }

private:
  TObject* fParent = nullptr;  // not owned
};

template <class T>
class TOrvCollection;

// Walks a collection by index: MoveNext, then GetCurrent.
template <class T>
class TCollectionEnumerator {
public:
  explicit TCollectionEnumerator(const TOrvCollection<T>* collection) noexcept : fCollection(collection) {}
  bool MoveNext() { return ++fIndex < fCollection->Count(); }
  T* GetCurrent() const { return fCollection->Get(fIndex); }

private:
  int32_t fIndex = -1;
  const TOrvCollection<T>* fCollection;
};

// A collection of items of class T (derived from TOrvCollectionItem, with a constructor
// taking the collection and one taking a parent object).
template <class T>
class TOrvCollection : public TOrvCollectionBase {
  static_assert(std::is_base_of_v<TOrvCollectionItem, T>, "items derive from TOrvCollectionItem");

public:
  explicit TOrvCollection(TObject* parent = nullptr)
      : TOrvCollectionBase([](TCollection* c) -> TCollectionItem* { return new T(c); }, parent) {}  // owned by c

  T* Add() { return static_cast<T*>(TCollection::Add()); }
  T* Get(int32_t index) const { return static_cast<T*>(GetItem(index)); }
  T* operator[](int32_t index) const { return Get(index); }
  // Copies the item's content into the item at index.
  void Set(int32_t index, T* item) { Get(index)->Assign(item); }

  // Moves contents, not item objects: the item at each position stays the same object and
  // receives the content that sorts there. Not stable. The comparison gives a negative,
  // zero or positive result.
  void Sort(const std::function<int(T*, T*)>& comparison) {
    std::unique_ptr<T> temp(new T(static_cast<TObject*>(nullptr)));
    const int32_t count = Count();
    for (int32_t i = 0; i < count; ++i) {
      for (int32_t j = i + 1; j < count; ++j) {
        T* a = Get(i);
        T* b = Get(j);
        if (comparison(a, b) > 0) {
          temp->Assign(a);
          a->Assign(b);
          b->Assign(temp.get());
        }
      }
    }
  }

  TCollectionEnumerator<T> GetEnumerator() const { return TCollectionEnumerator<T>(this); }

  // Range-for over the items.
  class Iterator {
  public:
    Iterator(const TOrvCollection* c, int32_t i) noexcept : fC(c), fI(i) {}
    T* operator*() const { return fC->Get(fI); }
    Iterator& operator++() noexcept { ++fI; return *this; }
    bool operator!=(const Iterator& o) const noexcept { return fI != o.fI; }

  private:
    const TOrvCollection* fC;
    int32_t fI;
  };
  Iterator begin() const noexcept { return Iterator(this, 0); }
  Iterator end() const noexcept { return Iterator(this, Count()); }
};

}  // namespace velmoran
