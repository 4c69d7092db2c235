// TSummary: the aggregate values a saved search shows, one entry per field with the kind
// of aggregate ("sum" when created), its position ("footer" when created) and a display
// format. Fields are compared exactly (case-sensitive). SetField, SetKind and SetPosition
// ignore an empty text, so Add with an empty kind keeps the stored one.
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

class ISummaryItem : public virtual IBaseInterface {
public:
  virtual std::string GetDataClass() = 0;
  virtual void SetDataClass(const std::string& value) = 0;
  virtual std::string GetField() = 0;
  virtual void SetField(const std::string& value) = 0;
  virtual std::string GetKind() = 0;
  virtual void SetKind(const std::string& value) = 0;
  virtual std::string GetPosition() = 0;
  virtual void SetPosition(const std::string& value) = 0;
  virtual std::string GetFormat() = 0;
  virtual void SetFormat(const std::string& value) = 0;
  virtual void Assign(ISummaryItem* source) = 0;
};

class ISummary : public virtual IBaseInterface {
public:
  virtual RefPtr<ISummaryItem> Add(const std::string& dataClass, const std::string& field, const std::string& kind,
                                   const std::string& position, const std::string& format) = 0;
  virtual RefPtr<ISummaryItem> Add(const std::string& field, const std::string& kind, const std::string& position,
                                   const std::string& format) = 0;
  virtual void Clear() = 0;
  virtual void Assign(ISummary* source) = 0;
  virtual int32_t Count() = 0;
  virtual RefPtr<ISummaryItem> Get(int32_t index) = 0;
  virtual RefPtr<ISummaryItem> Get(const std::string& field) = 0;
  virtual bool Exists(const std::string& field) = 0;
  virtual bool IsModified() = 0;
  virtual void IsModified(bool flag) = 0;
  virtual void FromString(const std::string& text) = 0;
  virtual std::string ToString() = 0;
};

class TSummary;

inline constexpr const char* SummaryDefaultKind = "sum";
inline constexpr const char* SummaryDefaultPosition = "footer";

class TSummaryItem : public Tv8Object,
                     public TListItem<TSummary>,
                     public virtual ISummaryItem,
                     public virtual IPublished {
public:
  explicit TSummaryItem(TSummary* parent = nullptr) : TListItem(parent) {}

  std::string GetDataClass() override { return fDataClass; }
  void SetDataClass(const std::string& value) override;
  std::string GetField() override { return fField; }
  void SetField(const std::string& value) override;
  std::string GetKind() override { return fKind; }
  void SetKind(const std::string& value) override;
  std::string GetPosition() override { return fPosition; }
  void SetPosition(const std::string& value) override;
  std::string GetFormat() override { return fFormat; }
  void SetFormat(const std::string& value) override;
  // Copies field, kind, position and format without marking; null empties field, kind
  // and format and sets the position to "footer".
  void Assign(ISummaryItem* source) override;

  VELMORAN_PUBLISHED_PROPERTIES

private:
  friend class TSummary;

  std::string fDataClass;
  std::string fField;
  std::string fKind = SummaryDefaultKind;
  std::string fPosition = SummaryDefaultPosition;
  std::string fFormat;
};

class TSummary : public Tv8Object,
                 public TItemList<TSummary, TSummaryItem>,
                 public virtual ISummary,
                 public virtual IListSerialization {
public:
  TSummary() = default;

  RefPtr<ISummaryItem> Append(TSummaryItem* item);

  RefPtr<ISummaryItem> Add(const std::string& dataClass, const std::string& field, const std::string& kind,
                           const std::string& position, const std::string& format) override;
  RefPtr<ISummaryItem> Add(const std::string& field, const std::string& kind, const std::string& position,
                           const std::string& format) override {
    return Add(std::string(), field, kind, position, format);
  }
  void Clear() override;
  void Assign(ISummary* source) override;
  int32_t Count() override { return fItems.Count(); }
  RefPtr<ISummaryItem> Get(int32_t index) override { return RefPtr<ISummaryItem>(fItems.Get(index)); }
  RefPtr<ISummaryItem> Get(const std::string& field) override { return RefPtr<ISummaryItem>(Find(field)); }
  bool Exists(const std::string& field) override { return Find(field) != nullptr; }
  bool IsModified() override { return Modified(); }
  void IsModified(bool flag) override { SetModified(flag); }
  void FromString(const std::string& text) override;
  std::string ToString() override;

  // IListSerialization
  TObject* _Add() override;
  TObject* _Items(int32_t index) override { return fItems.Get(index); }
  bool _IsSimpleList() override { return true; }

private:
  TSummaryItem* Find(const std::string& field);
};

}  // namespace velmoran
