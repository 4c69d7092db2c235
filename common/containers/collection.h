// TCollection / TCollectionItem: a collection that owns items of one item class. Items
// are made by the collection's item factory and know their collection. The serializer
// reads and writes a collection as a list of its items; the owned collections of the
// model build on these two classes.
//
// Threads: one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "common/base/persistent.h"

namespace velmoran {

class TCollection;

class TCollectionItem : public TPersistent {
public:
  // An item belonging to the collection (which takes ownership), or to none.
  explicit TCollectionItem(TCollection* collection = nullptr);
  ~TCollectionItem() override;

  TCollection* Collection() const noexcept { return fCollection; }
  // The item's position in its collection; -1 when it belongs to none.
  int32_t Index() const noexcept;

private:
  friend class TCollection;
  TCollection* fCollection = nullptr;  // not owned
};

class TCollection : public TPersistent {
public:
  // Makes a new item inside the given collection (the item constructor registers it).
  using TItemFactory = std::function<TCollectionItem*(TCollection*)>;

  explicit TCollection(TItemFactory factory);
  ~TCollection() override;
  TCollection(const TCollection&) = delete;
  TCollection& operator=(const TCollection&) = delete;

  TCollectionItem* Add();
  int32_t Count() const noexcept { return static_cast<int32_t>(fItems.size()); }
  // EListError "List index out of bounds (<index>)" outside.
  TCollectionItem* GetItem(int32_t index) const;
  // Frees the item at index.
  void Delete(int32_t index);
  void Clear();
  void SetCapacity(int32_t capacity);
  void BeginUpdate() noexcept { ++fUpdateCount; }
  void EndUpdate() noexcept { if (fUpdateCount > 0) --fUpdateCount; }
  int32_t UpdateCount() const noexcept { return fUpdateCount; }

  // Exchanges the positions of two items (the item objects move).
  void Exchange(int32_t i, int32_t j);

private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* item) { fItems.push_back(item); }
  void RemoveItem(TCollectionItem* item) noexcept;

  TItemFactory fFactory;
  std::vector<TCollectionItem*> fItems;  // owned
  int32_t fUpdateCount = 0;
};

}  // namespace velmoran
