// TGrouping: the fields a saved search groups by. Fields are compared exactly
// (case-sensitive). Add marks the list modified even when the field was there already.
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

class TStream;

class IGroupingItem : public virtual IBaseInterface {
public:
  virtual std::string GetDataClass() = 0;
  virtual void SetDataClass(const std::string& value) = 0;
  virtual void SetFieldName(const std::string& value) = 0;
  virtual std::string GetFieldName() = 0;
  virtual void Assign(IGroupingItem* source) = 0;
};

class IGrouping : public virtual IBaseInterface {
public:
  virtual RefPtr<IGroupingItem> Add(const std::string& field) = 0;
  virtual void Assign(IGrouping* source) = 0;
  virtual void Clear() = 0;
  virtual int32_t Count() = 0;
  virtual RefPtr<IGroupingItem> Get(int32_t index) = 0;
  virtual RefPtr<IGroupingItem> Get(const std::string& field) = 0;
  virtual bool Exists(const std::string& field) = 0;
  virtual bool IsModified() = 0;
  virtual void IsModified(bool flag) = 0;
  virtual void LoadFromStream(TStream* stream) = 0;
  virtual void SaveToStream(TStream* stream) = 0;
};

class TGrouping;

class TGroupingItem : public Tv8Object,
                      public TListItem<TGrouping>,
                      public virtual IGroupingItem,
                      public virtual IPublished {
public:
  explicit TGroupingItem(TGrouping* parent = nullptr) : TListItem(parent) {}

  std::string GetDataClass() override { return fDataClass; }
  void SetDataClass(const std::string& value) override;
  void SetFieldName(const std::string& value) override;
  std::string GetFieldName() override { return fFieldName; }
  // Copies only the field name; null empties it.
  void Assign(IGroupingItem* source) override;

  VELMORAN_PUBLISHED_PROPERTIES

private:
  friend class TGrouping;

  std::string fDataClass;
  std::string fFieldName;
};

class TGrouping : public Tv8Object,
                  public TItemList<TGrouping, TGroupingItem>,
                  public virtual IGrouping,
                  public virtual IListSerialization {
public:
  TGrouping() = default;

  RefPtr<IGroupingItem> Append(TGroupingItem* item);

  RefPtr<IGroupingItem> Add(const std::string& field) override;
  // Clear, then Add of every source field in order, then the source's modified flag.
  void Assign(IGrouping* source) override;
  void Clear() override;
  int32_t Count() override { return fItems.Count(); }
  RefPtr<IGroupingItem> Get(int32_t index) override { return RefPtr<IGroupingItem>(fItems.Get(index)); }
  RefPtr<IGroupingItem> Get(const std::string& field) override { return RefPtr<IGroupingItem>(Find(field)); }
  bool Exists(const std::string& field) override { return Find(field) != nullptr; }
  bool IsModified() override { return Modified(); }
  void IsModified(bool flag) override { SetModified(flag); }
  void LoadFromStream(TStream* stream) override;
  void SaveToStream(TStream* stream) override;

  // IListSerialization
  TObject* _Add() override;
  TObject* _Items(int32_t index) override { return fItems.Get(index); }
  bool _IsSimpleList() override { return true; }

private:
  TGroupingItem* Find(const std::string& field);
};

}  // namespace velmoran
