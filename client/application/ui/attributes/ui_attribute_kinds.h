// The kinds of attribute that arrange or decorate others: a panel with a header and a
// border, a sheet of pages (its contained list), a blank space, a button, an image (its
// value read as binary data, Base64 text, a file path, a URL or an icon name) and a
// horizontal split. See ui_attribute.h for the change codes.
//
// Threads: the thread of the script context.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/application/ui/attributes/ui_attribute.h"

namespace velmoran {

enum TUIImageKind : int32_t { ikBinary = 0, ikBase64 = 1, ikFile = 2, ikUrl = 3, ikIcon = 4 };

class TUIAttributePanel : public TUIAttribute, public virtual IUIAttributePanel {
public:
  TUIAttributePanel() : TUIAttributePanel(std::string()) {}
  explicit TUIAttributePanel(const std::string& caption);
  explicit TUIAttributePanel(TSessionBase* session);
  TAttribute* NewEmpty() const override { return New<TUIAttributePanel>(); }
  RefPtr<TUIAttribute> NewOfKind(TSessionScriptHost* session) const override;
  void Assign(IAttribute* source) override;

  bool GetBorder() const override { return fBorder; }
  void SetBorder(bool value) override;
  std::string GetBorderColor() const override { return fBorderColor; }
  void SetBorderColor(const std::string& value) override;
  bool GetHeader() const override { return fHeader; }
  void SetHeader(bool value) override;
  std::string GetHeaderBackground() const override { return fHeaderBackground; }
  void SetHeaderBackground(const std::string& value) override;

  std::string JavascriptProperites() override;
  std::string JavascriptCode() override;

private:
  bool fHeader = true;
  std::string fHeaderBackground;
  bool fBorder = true;
  std::string fBorderColor;
};

class TUIAttributeSheet : public TUIAttribute, public virtual IUIAttributeSheet {
public:
  TUIAttributeSheet() : TUIAttributeSheet(static_cast<TUIAttributes*>(nullptr)) {}
  // The pages become the contained list, with this sheet as their parent (no notice).
  explicit TUIAttributeSheet(TUIAttributes* pages);
  explicit TUIAttributeSheet(TSessionBase* session);
  // The pages go into a new list of the session.
  // The form (array of attributes) with the session first: it gives the sheet the script
  // context that makes the list, which a sheet made by its script class has from its making.
  TUIAttributeSheet(TSessionBase* session, const std::vector<RefPtr<TUIAttribute>>& pages);
  TAttribute* NewEmpty() const override { return New<TUIAttributeSheet>(); }
  RefPtr<TUIAttribute> NewOfKind(TSessionScriptHost* session) const override;
  void Assign(IAttribute* source) override;

  std::string GetBorderColor() const override { return fBorderColor; }
  void SetBorderColor(const std::string& value) override;
  int32_t GetActivePage() const override { return fActivePage; }
  void SetActivePage(int32_t value) override { fActivePage = value; }

  std::string JavascriptProperites() override;
  std::string JavascriptCode() override;

private:
  int32_t fActivePage = 0;
  std::string fBorderColor;
};

class TUIAttributeSpace : public TUIAttribute, public virtual IUIAttributeSpace {
public:
  TUIAttributeSpace() : TUIAttributeSpace(std::string()) {}
  explicit TUIAttributeSpace(const std::string& name);
  explicit TUIAttributeSpace(TSessionBase* session);
  TAttribute* NewEmpty() const override { return New<TUIAttributeSpace>(); }
  RefPtr<TUIAttribute> NewOfKind(TSessionScriptHost* session) const override;
  std::string JavascriptCode() override;
};

class TUIAttributeButton : public TUIAttribute, public virtual IUIAttributeButton {
public:
  TUIAttributeButton();
  explicit TUIAttributeButton(TSessionBase* session);
  TAttribute* NewEmpty() const override { return New<TUIAttributeButton>(); }
  RefPtr<TUIAttribute> NewOfKind(TSessionScriptHost* session) const override;
  void Assign(IAttribute* source) override;

  std::string GetIcon() const override { return fIcon; }
  void SetIcon(const std::string& value) override;

  std::string JavascriptProperites() override;
  std::string JavascriptCode() override;

private:
  std::string fIcon;
};

class TUIAttributeImage : public TUIAttribute, public virtual IUIAttributeImage {
public:
  TUIAttributeImage() : TUIAttributeImage(Variant()) {}
  // No name; the image is the value (its data type taken from it).
  explicit TUIAttributeImage(const Variant& image);
  explicit TUIAttributeImage(TSessionBase* session);
  TAttribute* NewEmpty() const override { return New<TUIAttributeImage>(); }
  RefPtr<TUIAttribute> NewOfKind(TSessionScriptHost* session) const override;
  void Assign(IAttribute* source) override;

  int32_t GetImageKind() const override { return fImageKind; }
  void SetImageKind(int32_t value) override;
  bool GetProportional() const override { return fProportional; }
  void SetProportional(bool value) override;
  bool GetStretch() const override { return fStretch; }
  void SetStretch(bool value) override;
  bool GetTransparent() const override { return fTransparent; }
  void SetTransparent(bool value) override;

  std::string JavascriptProperites() override;
  std::string JavascriptCode() override;

private:
  int32_t fImageKind = ikIcon;
  bool fProportional = false;
  bool fStretch = false;
  bool fTransparent = false;
};

class TUIAttributeHorizontalSplit : public TUIAttribute, public virtual IUIAttributeHorizontalSplit {
public:
  TUIAttributeHorizontalSplit() : TUIAttributeHorizontalSplit(static_cast<TUIAttributes*>(nullptr)) {}
  // The sides become the contained list, with this split as their parent (no notice).
  explicit TUIAttributeHorizontalSplit(TUIAttributes* attributes);
  explicit TUIAttributeHorizontalSplit(TSessionBase* session);
  // The sides go into a new list of the session.
  // The form (array of attributes) with the session first: it gives the split the script
  // context that makes the list, which a split made by its script class has from its making.
  TUIAttributeHorizontalSplit(TSessionBase* session, const std::vector<RefPtr<TUIAttribute>>& attributes);
  TAttribute* NewEmpty() const override { return New<TUIAttributeHorizontalSplit>(); }
  RefPtr<TUIAttribute> NewOfKind(TSessionScriptHost* session) const override;
  std::string JavascriptCode() override;
};

// A new attribute of the kind number (0..6) in the session; nil for another number.
RefPtr<TUIAttribute> NewAttributeOfKind(TSessionScriptHost* session, int32_t kind);

}  // namespace velmoran
