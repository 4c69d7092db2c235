/*
 * Items enter and leave the list through their own constructor and destructor, which call
 * InsertItem and RemoveItem. Deleting an item by any route therefore also unlinks it, so Delete
 * and Clear never erase entries themselves. An item's position is not stored but searched for on
 * demand.
 */
#include "common/containers/collection.h"

#include <algorithm>
#include <string>

namespace velmoran {

TCollectionItem::TCollectionItem(TCollection* collection) : fCollection(collection) {
  if (fCollection) fCollection->InsertItem(this);
}

// Runs after a derived item's destructor body, so the item is still listed during that body.
TCollectionItem::~TCollectionItem() {
  if (fCollection) fCollection->RemoveItem(this);
}

int32_t TCollectionItem::Index() const noexcept {
  if (!fCollection) return -1;
  const auto& items = fCollection->fItems;
  const auto it = std::find(items.begin(), items.end(), this);
  return it == items.end() ? -1 : static_cast<int32_t>(it - items.begin());
}

TCollection::TCollection(TItemFactory factory) : fFactory(std::move(factory)) {}

TCollection::~TCollection() { Clear(); }

TCollectionItem* TCollection::Add() {
  VELMORAN_ASSERT(fFactory != nullptr, "TCollection has no item factory");
  TCollectionItem* item = fFactory(this);
  // The item's constructor has already listed it; appending it here would make Clear delete it
  // twice.
  VELMORAN_ASSERT(item && item->fCollection == this, "TCollection item factory must make an item of this collection");
  return item;
}

TCollectionItem* TCollection::GetItem(int32_t index) const {
  if (index < 0 || index >= Count())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return fItems[static_cast<size_t>(index)];
}

// The collection owns its items; an item leaves the list as it is destroyed.
void TCollection::Delete(int32_t index) { delete GetItem(index); }

void TCollection::Clear() {
  while (!fItems.empty()) delete fItems.back();  // the item removes itself
}

void TCollection::SetCapacity(int32_t capacity) {
  // Never shrinks: with 5 items, a capacity of 3 is ignored.
  if (capacity > Count()) fItems.reserve(static_cast<size_t>(capacity));
}

void TCollection::Exchange(int32_t i, int32_t j) {
  // Both calls serve only as range checks, throwing before the unchecked swap.
  GetItem(i);
  GetItem(j);
  std::swap(fItems[static_cast<size_t>(i)], fItems[static_cast<size_t>(j)]);
}

void TCollection::RemoveItem(TCollectionItem* item) noexcept {
  const auto it = std::find(fItems.begin(), fItems.end(), item);
  if (it != fItems.end()) fItems.erase(it);
  item->fCollection = nullptr;
}

}  // namespace velmoran
