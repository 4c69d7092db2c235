/*
 * Constructs, copies and updates the attribute kinds that arrange or decorate others. Each
 * constructor sets fKind, the number by which the reader and the text writer tell the kinds apart.
 * Assign runs the base copy first and then takes over the fields of its own class by direct
 * assignment, whereas most setters go through Replace and report a change code when it returns
 * true. New script-side objects come from the session's NewV8Object, either with the class of an
 * existing attribute (NewOfKind) or by kind number (NewAttributeOfKind).
 */
#include "client/application/ui/attributes/ui_attribute_kinds.h"

#include "client/session/roles/script_host.h"

namespace velmoran {

TUIAttributePanel::TUIAttributePanel(const std::string& caption) {
  fKind = akPanel;
  StoreShownLabel(caption, true);
}

TUIAttributePanel::TUIAttributePanel(TSessionBase* session) : TUIAttribute(session) { fKind = akPanel; }

RefPtr<TUIAttribute> TUIAttributePanel::NewOfKind(TSessionScriptHost* session) const {
  return session->NewV8Object<TUIAttributePanel>();
}

void TUIAttributePanel::Assign(IAttribute* source) {
  TUIAttribute::Assign(source);
  // A null source never reaches _obj(), and a source of another class makes the cast give null. In
  // both cases the panel's own four fields keep their values: assigning a button to a panel
  // changes nothing beyond what the base Assign does.
  if (auto* from = source ? dynamic_cast<TUIAttributePanel*>(source->_obj()) : nullptr) {
    fHeader = from->fHeader;
    fHeaderBackground = from->fHeaderBackground;
    fBorder = from->fBorder;
    fBorderColor = from->fBorderColor;
  }
}

void TUIAttributePanel::SetBorder(bool value) {
  // The change code goes out only if Replace reports a replacement. Border and header settings
  // share acBackground, so a listener can't tell from the code which of them changed.
  if (Replace(fBorder, value)) DoChange(acBackground, nullptr);
}
void TUIAttributePanel::SetBorderColor(const std::string& value) {
  if (Replace(fBorderColor, value)) DoChange(acBackground, nullptr);
}
void TUIAttributePanel::SetHeader(bool value) {
  if (Replace(fHeader, value)) DoChange(acBackground, nullptr);
}
void TUIAttributePanel::SetHeaderBackground(const std::string& value) {
  if (Replace(fHeaderBackground, value)) DoChange(acBackground, nullptr);
}

// The default constructor arrives here with a null list, so StoreAttributes is also called without
// pages.
TUIAttributeSheet::TUIAttributeSheet(TUIAttributes* pages) {
  fKind = akSheet;
  StoreAttributes(pages);
}
TUIAttributeSheet::TUIAttributeSheet(TSessionBase* session) : TUIAttribute(session) { fKind = akSheet; }
TUIAttributeSheet::TUIAttributeSheet(TSessionBase* session, const std::vector<RefPtr<TUIAttribute>>& pages)
    : TUIAttribute(session) {
  fKind = akSheet;
  // The temporary returned by NewAttributesOf holds the new list until this statement ends, so the
  // raw pointer stays valid throughout the StoreAttributes call.
  StoreAttributes(NewAttributesOf(pages).get());
}

RefPtr<TUIAttribute> TUIAttributeSheet::NewOfKind(TSessionScriptHost* session) const {
  return session->NewV8Object<TUIAttributeSheet>();
}

void TUIAttributeSheet::Assign(IAttribute* source) {
  TUIAttribute::Assign(source);
  if (auto* from = source ? dynamic_cast<TUIAttributeSheet*>(source->_obj()) : nullptr) {
    fBorderColor = from->fBorderColor;
    // The index is copied as a plain number. It refers to a position in the contained list, not to
    // a particular page object.
    fActivePage = from->fActivePage;
  }
}

void TUIAttributeSheet::SetBorderColor(const std::string& value) {
  if (Replace(fBorderColor, value)) DoChange(acBackground, nullptr);
}

TUIAttributeSpace::TUIAttributeSpace(const std::string& name) {
  fKind = akSpace;
  StoreName(name);
}
TUIAttributeSpace::TUIAttributeSpace(TSessionBase* session) : TUIAttribute(session) { fKind = akSpace; }
RefPtr<TUIAttribute> TUIAttributeSpace::NewOfKind(TSessionScriptHost* session) const {
  return session->NewV8Object<TUIAttributeSpace>();
}

TUIAttributeButton::TUIAttributeButton() { fKind = akButton; }
TUIAttributeButton::TUIAttributeButton(TSessionBase* session) : TUIAttribute(session) { fKind = akButton; }
RefPtr<TUIAttribute> TUIAttributeButton::NewOfKind(TSessionScriptHost* session) const {
  return session->NewV8Object<TUIAttributeButton>();
}

void TUIAttributeButton::Assign(IAttribute* source) {
  TUIAttribute::Assign(source);
  if (auto* from = source ? dynamic_cast<TUIAttributeButton*>(source->_obj()) : nullptr) fIcon = from->fIcon;
}

void TUIAttributeButton::SetIcon(const std::string& value) {
  if (Replace(fIcon, value)) DoChange(acIcon, nullptr);
}

// dtSpec stands for "no type of its own": the type is to come from the image value.
TUIAttributeImage::TUIAttributeImage(const Variant& image) : TUIAttribute(std::string(), image, dtSpec) {
  fKind = akImage;
}
TUIAttributeImage::TUIAttributeImage(TSessionBase* session) : TUIAttribute(session) { fKind = akImage; }
RefPtr<TUIAttribute> TUIAttributeImage::NewOfKind(TSessionScriptHost* session) const {
  return session->NewV8Object<TUIAttributeImage>();
}

void TUIAttributeImage::Assign(IAttribute* source) {
  TUIAttribute::Assign(source);
  if (auto* from = source ? dynamic_cast<TUIAttributeImage*>(source->_obj()) : nullptr) {
    fImageKind = from->fImageKind;
    fProportional = from->fProportional;
    fStretch = from->fStretch;
    fTransparent = from->fTransparent;
  }
}

void TUIAttributeImage::SetImageKind(int32_t value) {
  // Reported as acValue, unlike the other image settings, because the kind decides how the value
  // is read: the same text may be a file path, a URL or an icon name.
  if (Replace(fImageKind, value)) DoChange(acValue, nullptr);
}
void TUIAttributeImage::SetProportional(bool value) {
  if (Replace(fProportional, value)) DoChange(acBackground, nullptr);
}
void TUIAttributeImage::SetStretch(bool value) {
  if (Replace(fStretch, value)) DoChange(acBackground, nullptr);
}
void TUIAttributeImage::SetTransparent(bool value) {
  if (Replace(fTransparent, value)) DoChange(acBackground, nullptr);
}

TUIAttributeHorizontalSplit::TUIAttributeHorizontalSplit(TUIAttributes* attributes) {
  fKind = akHorizontalSplit;
  StoreAttributes(attributes);
}
TUIAttributeHorizontalSplit::TUIAttributeHorizontalSplit(TSessionBase* session,
                                                         const std::vector<RefPtr<TUIAttribute>>& attributes)
    : TUIAttribute(session) {
  fKind = akHorizontalSplit;
  StoreAttributes(NewAttributesOf(attributes).get());
}
TUIAttributeHorizontalSplit::TUIAttributeHorizontalSplit(TSessionBase* session) : TUIAttribute(session) {
  fKind = akHorizontalSplit;
}
RefPtr<TUIAttribute> TUIAttributeHorizontalSplit::NewOfKind(TSessionScriptHost* session) const {
  return session->NewV8Object<TUIAttributeHorizontalSplit>();
}

// The one place that maps a kind number to a class. A new kind needs a case here and a wider range
// check in TUIAttributeReader::Read, which accepts 0 to 6 and turns a null result into an
// exception.
RefPtr<TUIAttribute> NewAttributeOfKind(TSessionScriptHost* session, int32_t kind) {
  switch (kind) {
    case akField: return session->NewV8Object<TUIAttribute>();
    case akPanel: return session->NewV8Object<TUIAttributePanel>();
    case akSheet: return session->NewV8Object<TUIAttributeSheet>();
    case akSpace: return session->NewV8Object<TUIAttributeSpace>();
    case akButton: return session->NewV8Object<TUIAttributeButton>();
    case akImage: return session->NewV8Object<TUIAttributeImage>();
    case akHorizontalSplit: return session->NewV8Object<TUIAttributeHorizontalSplit>();
    default: return nullptr;
  }
}

}  // namespace velmoran
