// The shared part of the editable value lists (condition, sorting, grouping, summary):
// the items, held by reference count, with a plain back reference from each item to the
// list that holds it; finding, appending, removing and clearing items; and the modified
// flag with the change event that the list's owner sets.
//
// TListItem<TList> is the item's part: the back reference is not counted and is cleared
// when the list lets go of the item (removed, cleared, or the list destroyed), so a
// detached item never reaches a freed list. TItemList<TList, TItem> is the list's part;
// TList derives from it and from TObject, and TItem derives from TListItem<TList>.
//
// Threads: one thread at a time.
#pragma once

#include <cstdint>
#include <utility>

#include "common/base/interfaced_object.h"
#include "common/base/notify_event.h"
#include "common/containers/interfaced_object_list.h"
#include "platform/exception.h"

namespace velmoran {

template <class TList, class TItem>
class TItemList;

template <class TList>
class TListItem {
public:
  // The list that holds the item; null once the item left it.
  TList* Parent() const noexcept { return fParent; }

protected:
  explicit TListItem(TList* parent = nullptr) noexcept : fParent(parent) {}
  ~TListItem() = default;

  // Marks the holding list modified.
  void Changed() {
    if (fParent) fParent->IsModified(true);
  }

  TList* fParent;  // not counted

private:
  template <class, class>
  friend class TItemList;
};

template <class TList, class TItem>
class TItemList {
public:
  TItemList(const TItemList&) = delete;
  TItemList& operator=(const TItemList&) = delete;

  // The owner's handler, called with the list whenever it is marked modified.
  void SetOnChange(TNotifyEvent handler) { fOnChange = std::move(handler); }

protected:
  TItemList() = default;
  ~TItemList() { DetachAll(); }

  // The first item that match accepts, or null.
  template <class Match>
  TItem* FindItem(const Match& match) const {
    for (int32_t k = 0; k < fItems.Count(); ++k)
      if (match(*fItems.Get(k))) return fItems.Get(k);
    return nullptr;
  }
  // Appends an item made elsewhere, as it is; message names the caller for the assertion
  // that the item is not null.
  TItem* AppendItem(TItem* item, const char* message) {
    VELMORAN_ASSERT(item != nullptr, message);
    fItems.Add(item);
    return item;
  }
  // Appends a new item that belongs to this list.
  TItem* AppendNewItem() {
    TItem* item = New<TItem>();
    static_cast<TListItem<TList>*>(item)->fParent = Self();
    fItems.Add(item);
    return item;
  }
  void DeleteItem(int32_t index) {
    Detach(fItems.Get(index));
    fItems.Delete(index);
  }
  void ClearItems() {
    DetachAll();
    fItems.Clear();
  }

  bool Modified() const noexcept { return fIsModified; }
  // Stores the flag without firing the change event.
  void StoreModified(bool flag) noexcept { fIsModified = flag; }
  void FireChange() {
    if (fOnChange) fOnChange(Self());
  }
  // Stores the flag; setting it fires the change event.
  void SetModified(bool flag) {
    StoreModified(flag);
    if (flag) FireChange();
  }

  TInterfacedObjectList<TItem> fItems;

private:
  TList* Self() noexcept { return static_cast<TList*>(this); }
  static void Detach(TItem* item) noexcept { static_cast<TListItem<TList>*>(item)->fParent = nullptr; }
  void DetachAll() noexcept {
    for (int32_t k = 0; k < fItems.Count(); ++k) Detach(fItems.Get(k));
  }

  bool fIsModified = false;
  TNotifyEvent fOnChange;
};

}  // namespace velmoran
