// The font, font style and margins of attributes and views: small value classes that store
// what scripts set. Their accessors are virtual so that views can forward them to a host.
//
// TUIFont: name "Tahoma" and size 10 by default; its style object is made on first read;
// SetStyle copies the flags, while a font read from a script object takes the style object
// read from its "style" member as its own. TUIMargins: four sizes (TUISize), an
// unset side reads as 0.
//
// Empty() of fonts and margins answers one shared object that nobody can change: its
// setters raise, so that no caller can alter what every other caller sees.
//
// Threads: the thread of the script context.
#pragma once

#include <cstdint>
#include <string>

#include "client/application/ui/ui_size.h"
#include "common/base/v8_object.h"
#include "common/base/variant.h"

namespace velmoran {

class TSessionScriptHost;
class TUIFont;

inline constexpr const char* kDefaultFontName = "Tahoma";
inline constexpr int32_t kDefaultFontSize = 10;

class TUIFontStyle : public Tv8Object {
public:
  TUIFontStyle() = default;
  explicit TUIFontStyle(TSessionBase* session) : Tv8Object(session) {}
  // Bound to the script context and instance (either may be nil); the font it belongs to is
  // not kept.
  TUIFontStyle(Tv8Context* js_context, void* instance, TUIFont* /*font*/) noexcept
      : Tv8Object(js_context, instance) {}

  virtual bool GetBold() { return _bold; }
  virtual bool GetItalic() { return _italic; }
  virtual bool GetUnderline() { return _underline; }
  virtual bool GetStrikeout() { return _strikeout; }
  virtual void SetBold(bool value);
  virtual void SetItalic(bool value);
  virtual void SetStrikeout(bool value);
  virtual void SetUnderline(bool value);
  // Copies the four flags; nil clears them.
  void Assign(TUIFontStyle* source);
  bool AnySet() { return GetBold() || GetItalic() || GetUnderline() || GetStrikeout(); }

  // An existing style as it is; a plain script object with at least one of "bold",
  // "italic", "underline", "strikethrough" as a new style of the session; else false.
  static bool IsFontStyleObject(TSessionScriptHost* session, const Variant& value, RefPtr<TUIFontStyle>& style);

protected:
  void CheckWritable() const;
  bool fFrozen = false;
  friend class TUIFont;

private:
  bool _bold = false;
  bool _italic = false;
  bool _underline = false;
  bool _strikeout = false;
};

class TUIFont : public Tv8Object {
public:
  TUIFont() = default;
  explicit TUIFont(TSessionBase* session) : Tv8Object(session) {}
  // Bound to the script context and instance (either may be nil).
  TUIFont(Tv8Context* js_context, void* instance) noexcept : Tv8Object(js_context, instance) {}

  virtual std::string GetName() { return _name; }
  virtual int32_t GetSize() { return _size; }
  virtual void SetName(const std::string& value);
  virtual void SetSize(int32_t value);
  // Nil drops the style; else copies the flags into the font's own style.
  virtual void SetStyle(TUIFontStyle* style);
  // The font's own style, made on first read.
  TUIFontStyle* GetStyle();
  // The style as stored; nil when none was made yet.
  TUIFontStyle* StoredStyle() const { return _style.get(); }
  // Nil resets to the defaults; else the source's stored name, size and style.
  void Assign(TUIFont* source);
  // The members of a script object literal that rebuilds the font; empty for defaults.
  std::string JavascriptProperites();

  // An existing font as it is; a plain script object with "name", "size" or "style" as a
  // new font of the session (a style read from "style" is shared with it); else false.
  static bool IsFontObject(TSessionScriptHost* session, const Variant& value, RefPtr<TUIFont>& font);
  // One shared font with the defaults that nobody can change.
  static TUIFont* Empty();

protected:
  void CheckWritable() const;
  // The style object GetStyle makes on first read, bound to the font's script context (a
  // view's font makes one that goes to the host).
  virtual RefPtr<TUIFontStyle> NewStyle();
  bool fFrozen = false;

private:
  std::string _name = kDefaultFontName;
  int32_t _size = kDefaultFontSize;
  RefPtr<TUIFontStyle> _style;
};

class TUIMargins : public Tv8Object {
public:
  TUIMargins() = default;
  explicit TUIMargins(TSessionBase* session) : Tv8Object(session) {}

  virtual Variant GetBottom() { return SideValue(__bottom); }
  virtual Variant GetLeft() { return SideValue(__left); }
  virtual Variant GetRight() { return SideValue(__right); }
  virtual Variant GetTop() { return SideValue(__top); }
  virtual void SetBottom(const Variant& value) { SetSide(__bottom, value); }
  virtual void SetLeft(const Variant& value) { SetSide(__left, value); }
  virtual void SetRight(const Variant& value) { SetSide(__right, value); }
  virtual void SetTop(const Variant& value) { SetSide(__top, value); }
  // Copies the four sizes; nil does nothing.
  virtual void Assign(TUIMargins* source);

  TUISize& _Left() { return __left; }
  TUISize& _Top() { return __top; }
  TUISize& _Right() { return __right; }
  TUISize& _Bottom() { return __bottom; }

  // An existing margins object as it is; any plain script object as new margins of the
  // session with each of "left", "top", "right", "bottom" that has a value; else false.
  static bool IsMarginsObject(TSessionScriptHost* session, const Variant& value, RefPtr<TUIMargins>& margins);
  // One shared margins object with every side unset that nobody can change.
  static TUIMargins* Empty();

private:
  static Variant SideValue(const TUISize& side);
  void SetSide(TUISize& side, const Variant& value);

  bool fFrozen = false;
  TUISize __left;
  TUISize __top;
  TUISize __right;
  TUISize __bottom;
};

}  // namespace velmoran
