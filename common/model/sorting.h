// TSorting: the sort order of a read, one entry per field with a direction ("asc" or
// "desc" as the callers write it). Fields are looked up without regard to the case of
// ASCII letters, so adding a field again updates its entry in place.
//
// The list keeps a modified flag and a change event for its owner. Items hold a plain
// back reference to the list that created it, cleared when the list lets go of it.
//
// Threads: one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "common/model/item_list.h"
#include "common/serialization/published_properties.h"
#include "common/serialization/serialization_context.h"
#include "common/base/v8_object.h"

namespace velmoran {

class ISortingItem : public virtual IBaseInterface {
public:
  virtual std::string GetDataClass() = 0;
  virtual void SetDataClass(const std::string& value) = 0;
  virtual std::string GetField() = 0;
  virtual void SetField(const std::string& value) = 0;
  virtual void SetSort(const std::string& value) = 0;
  virtual std::string GetSort() = 0;
  virtual void Assign(ISortingItem* source) = 0;
};

class ISorting : public virtual IBaseInterface {
public:
  virtual RefPtr<ISortingItem> Add(const std::string& dataClass, const std::string& field,
                                   const std::string& order) = 0;
  virtual RefPtr<ISortingItem> Add(const std::string& field, const std::string& order) = 0;
  virtual void Clear() = 0;
  virtual void Assign(ISorting* source) = 0;
  virtual int32_t Count() = 0;
  virtual RefPtr<ISortingItem> Get(int32_t index) = 0;
  virtual RefPtr<ISortingItem> Get(const std::string& field) = 0;
  virtual bool Exists(const std::string& field) = 0;
  virtual bool IsModified() = 0;
  virtual void IsModified(bool flag) = 0;
  virtual std::string ToString() = 0;
  virtual void FromString(const std::string& text) = 0;
};

class TSorting;

class TSortingItem : public Tv8Object,
                     public TListItem<TSorting>,
                     public virtual ISortingItem,
                     public virtual IPublished {
public:
  explicit TSortingItem(TSorting* parent = nullptr) : TListItem(parent) {}

  std::string GetDataClass() override { return fDataClass; }
  void SetDataClass(const std::string& value) override;
  std::string GetField() override { return fField; }
  void SetField(const std::string& value) override;
  void SetSort(const std::string& value) override;
  std::string GetSort() override { return fSort; }
  // Copies data class, field and direction without marking; null empties all three.
  void Assign(ISortingItem* source) override;

  VELMORAN_PUBLISHED_PROPERTIES

private:
  friend class TSorting;

  std::string fDataClass;
  std::string fField;
  std::string fSort;
};

class TSorting : public Tv8Object,
                 public TItemList<TSorting, TSortingItem>,
                 public virtual ISorting,
                 public virtual IListSerialization {
public:
  TSorting() = default;

  // Adds the item at the end without a field check; returns its interface.
  RefPtr<ISortingItem> Append(TSortingItem* item);

  RefPtr<ISortingItem> Add(const std::string& dataClass, const std::string& field,
                           const std::string& order) override;
  RefPtr<ISortingItem> Add(const std::string& field, const std::string& order) override {
    return Add(std::string(), field, order);
  }
  void Clear() override;
  void Assign(ISorting* source) override;
  int32_t Count() override { return fItems.Count(); }
  RefPtr<ISortingItem> Get(int32_t index) override { return RefPtr<ISortingItem>(fItems.Get(index)); }
  RefPtr<ISortingItem> Get(const std::string& field) override { return RefPtr<ISortingItem>(Find(field)); }
  bool Exists(const std::string& field) override { return Find(field) != nullptr; }
  bool IsModified() override { return Modified(); }
  void IsModified(bool flag) override { SetModified(flag); }
  std::string ToString() override;
  void FromString(const std::string& text) override;

  // IListSerialization
  TObject* _Add() override;
  TObject* _Items(int32_t index) override { return fItems.Get(index); }
  bool _IsSimpleList() override { return true; }

private:
  TSortingItem* Find(const std::string& field);
};

}  // namespace velmoran
