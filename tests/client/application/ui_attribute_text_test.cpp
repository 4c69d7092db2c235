// The script text of the field attribute and of the six kinds (JavascriptCode), of fonts,
// values and value lists: exact texts for the cases the writers decide on.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "client/application/ui/attributes/ui_attribute.h"
#include "client/application/ui/attributes/ui_attribute_kinds.h"
#include "common/base/date_time.h"

namespace velmoran {
namespace {

// Callers have to name T, since a lambda does not let the compiler deduce it through
// std::function. T must be constructible by New without arguments. The setup runs before the
// object is returned, so a case gets a finished attribute.
template <class T>
RefPtr<T> Make(const std::function<void(T&)>& setUp) {
  RefPtr<T> a(New<T>());
  setUp(*a);
  return a;
}

// Takes raw pointers because callers pass Field(...).get() on temporaries. Those RefPtrs last only
// until the end of the caller's full expression, so by then the list must hold its own references.
// The order of the items is the order in the script text.
RefPtr<TUIAttributes> ListOf(std::initializer_list<TUIAttribute*> items) {
  RefPtr<TUIAttributes> list(New<TUIAttributes>());
  for (TUIAttribute* a : items) list->Add(static_cast<IAttribute*>(a));
  return list;
}

RefPtr<TUIAttribute> Field(const std::string& name, const std::string& label) {
  return Make<TUIAttribute>([&](TUIAttribute& a) {
    a.SetName(name);
    a.SetLabel(label);
  });
}

// The attribute is made by a function and not stored, so it is built while its case's trace is
// active and a failure during the setup names the case.
struct TextCase {
  const char* what;
  std::function<RefPtr<TUIAttribute>()> make;
  const char* text;
};

// The texts are compared to the last space, so they also fix the order of the properties. The
// label is written even when empty, as two backticks, while other properties at their defaults are
// left out. A hidden label replaces the text with false.
TEST(AttributeScriptText, FieldAttributes) {
  const TextCase cases[] = {
      {"name and label", [] { return Field("a", "A"); }, "new Attribute( { name: 'a', label: `A` } )"},
      {"hidden label", [] { return Make<TUIAttribute>([](TUIAttribute& a) { a.SetName("a"); a.SetShowLabel(false); }); },
       "new Attribute( { name: 'a', label: false } )"},
      {"margins of 0 are left out",
       [] { return Make<TUIAttribute>([](TUIAttribute& a) { a.SetName("m"); a.GetMargins()->SetLeft(Variant(0)); }); },
       "new Attribute( { name: 'm', label: `` } )"},
      {"equal margins",
       [] {
         return Make<TUIAttribute>([](TUIAttribute& a) {
           a.SetName("m");
           // The four setters have the same signature, so pointers to them fit in one list. Sides
           // that are equal and not 0 shrink to a single number, here margins: 5.
           for (auto set : {&TUIMargins::SetLeft, &TUIMargins::SetTop, &TUIMargins::SetRight, &TUIMargins::SetBottom})
             (a.GetMargins()->*set)(Variant(5));
         });
       },
       "new Attribute( { name: 'm', label: ``, margins: 5 } )"},
      {"margins per side",
       [] {
         return Make<TUIAttribute>([](TUIAttribute& a) {
           a.SetName("m");
           // Once the sides differ, the four of them are written, with 0 for the two that were not
           // set. The percentage is text and gets quotes, the number 2 stays bare.
           a.GetMargins()->SetLeft(Variant(std::string("10%")));
           a.GetMargins()->SetTop(Variant(2));
         });
       },
       "new Attribute( { name: 'm', label: ``, margins: { left: '10%', top: 2, right: 0, bottom: 0 } } )"},
      {"quoted texts and script numbers",
       [] {
         return Make<TUIAttribute>([](TUIAttribute& a) {
           // The name goes into single quotes, so its apostrophe is escaped. The label goes into a
           // template literal, where backticks and the start of ${ have to be escaped or the
           // script would end the text early or evaluate y.
           a.SetName("it's");
           a.SetLabel("`x` ${y}");
           a.SetLabelWidth(Variant(1.5));
           // The quotes inside the suffix are escaped so that the whole text stays one string
           // literal; otherwise the middle part would become script code.
           a.SetLabelSuffix(Variant(std::string("' + boom() + '")));
           a.SetUndefinedText(Variant(std::string("n/a")));
           a.SetLabelAlignment(2);
           // The properties follow the writer's own order and not that of the setters:
           // undefinedText comes before alignment here. Alignment 1 is written as Alignment.Right
           // and 2 as Alignment.Center, and the height of 0 is left out.
           a.SetAlignment(1);
           a.SetWidth(Variant(std::string("20ch")));
           a.SetHeight(Variant(0));
         });
       },
       "new Attribute( { name: 'it\\'s', label: `\\`x\\` \\${y}`, labelWidth: 1.5, labelSuffix: '\\' + boom() + \\'', "
       "undefinedText: 'n/a', alignment: Alignment.Right, labelAlignment: Alignment.Center, width: '20ch' } )"},
      {"types, flags and colours",
       [] {
         return Make<TUIAttribute>([](TUIAttribute& a) {
           a.SetName("t");
           a.SetType(dtDouble);
           a.SetDefaultValue(Variant(true));
           // False is a set value and differs from an unset status, so it is written as status:
           // false.
           a.SetStatus(Variant(false));
           a.SetEditorUnderline(Variant(true));
           // Two settings of this case leave no property in the text: the grid lines given as the
           // word yes, and the background transparent below.
           a.SetGridLines(Variant(std::string("yes")));
           a.SetFormatDisplay("0.00");
           a.SetVisible(false);
           a.SetEnabled(false);
           a.SetReadOnly(true);
           a.SetHint("Hint");
           a.SetBackground("transparent");
           a.SetForeground("Red");
         });
       },
       "new Attribute( { name: 't', label: ``, type: AttributeValueType.Double, defaultValue: true, "
       "editorUnderline: true, status: false, formatDisplay: '0.00', visible: false, enabled: false, readOnly: true, "
       "hint: `Hint`, foreground: 'Red' } )"},
      {"text default value, font",
       [] {
         return Make<TUIAttribute>([](TUIAttribute& a) {
           a.SetName("f");
           // Unlike dtDouble in the case before, the text type adds no type property. The default
           // value still shows what it is, since texts are written in backticks.
           a.SetType(dtVarString);
           a.SetDefaultValue(Variant(std::string("x")));
           a.GetFont()->SetName("Arial");
           a.GetFont()->SetSize(12);
           // Just the parts of the font that differ from the defaults are written, so the style
           // object lists bold alone.
           a.GetFont()->GetStyle()->SetBold(true);
         });
       },
       "new Attribute( { name: 'f', label: ``, defaultValue: `x`, font: { name: 'Arial', size: 12, style: { bold: "
       "true } } } )"},
      {"sub-attributes, expanded",
       [] {
         RefPtr<TUIAttribute> a = Field("top", "Top");
         // The nested attribute is written by the same writer, on its own line after two spaces,
         // with \r\n as the line break whatever the platform.
         a->SetSubAttributes(ListOf({Field("s", "S").get()}).get());
         a->SetExpanded(true);
         return a;
       },
       "new Attribute( { name: 'top', label: `Top`, subattributes: [\r\n  new Attribute( { name: 's', label: `S` } )"
       "\r\n], expanded: true } )"},
      {"expanded without sub-attributes",
       [] {
         RefPtr<TUIAttribute> a = Field("e", "E");
         // Expanded has a meaning only with something to unfold, so without sub-attributes the
         // flag is stored but not written.
         a->SetExpanded(true);
         return a;
       },
       "new Attribute( { name: 'e', label: `E` } )"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.make()->JavascriptCode(), c.text);
  }
}

// The same label setter appears under different script names: caption for panels and buttons, text
// for spaces. Kinds also differ when nothing is set: space, button and split are written with
// empty parentheses, the panel with an empty object, and the image with its kind.
TEST(AttributeScriptText, Kinds) {
  const TextCase cases[] = {
      {"empty panel", [] { return RefPtr<TUIAttribute>(New<TUIAttributePanel>()); }, "new AttributePanel( {  } )"},
      {"panel with caption and colours",
       [] {
         return RefPtr<TUIAttribute>(Make<TUIAttributePanel>([](TUIAttributePanel& p) {
           p.SetLabel("Address");
           p.SetBorder(false);
           // The border colour set here does not appear in the expected text, while the header
           // background does, even with the header switched off.
           p.SetBorderColor("darkgrey");
           p.SetHeader(false);
           p.SetHeaderBackground("Red");
         }));
       },
       "new AttributePanel( { caption: `Address`, border: false, header: false, headerBackground: 'Red' } )"},
      {"panel with contents",
       [] {
         RefPtr<TUIAttributePanel> p(New<TUIAttributePanel>("P"));
         // With contents alone, the list becomes the second constructor argument after the
         // properties.
         p->SetAttributes(ListOf({Field("a", "A").get()}).get());
         return RefPtr<TUIAttribute>(p);
       },
       "new AttributePanel( { caption: `P` }, [\r\n  new Attribute( { name: 'a', label: `A` } )\r\n] )"},
      {"panel with contents and sub-attributes",
       [] {
         RefPtr<TUIAttributePanel> p(New<TUIAttributePanel>("P"));
         p->SetAttributes(ListOf({Field("a", "A").get()}).get());
         // With sub-attributes as well, the form changes: both lists move into the properties
         // object, the contents under the name attributes, and there is no second argument.
         p->SetSubAttributes(ListOf({Field("s", "S").get()}).get());
         return RefPtr<TUIAttribute>(p);
       },
       "new AttributePanel( { caption: `P`, subattributes: [\r\n  new Attribute( { name: 's', label: `S` } )\r\n], "
       "attributes: [\r\n  new Attribute( { name: 'a', label: `A` } )\r\n] } )"},
      {"sheet with active page",
       [] {
         RefPtr<TUIAttributeSheet> s(New<TUIAttributeSheet>());
         s->SetName("pages");
         s->SetAttributes(ListOf({Field("a", "A").get(), Field("b", "B").get()}).get());
         // Page 1 differs from the starting page 0 and is written among the properties, ahead of
         // the pages. The pages are separated by a comma, a space and a line break.
         s->SetActivePage(1);
         return RefPtr<TUIAttribute>(s);
       },
       "new AttributeSheet( { name: 'pages', activePage: 1 }, [\r\n  new Attribute( { name: 'a', label: `A` } ), "
       "\r\n  new Attribute( { name: 'b', label: `B` } )\r\n] )"},
      {"empty space", [] { return RefPtr<TUIAttribute>(New<TUIAttributeSpace>()); }, "new AttributeSpace()"},
      {"space with text",
       [] { return RefPtr<TUIAttribute>(Make<TUIAttributeSpace>([](TUIAttributeSpace& s) { s.SetLabel("gap"); })); },
       "new AttributeSpace( { text: `gap` } )"},
      {"empty button", [] { return RefPtr<TUIAttribute>(New<TUIAttributeButton>()); }, "new AttributeButton()"},
      {"button",
       [] {
         return RefPtr<TUIAttribute>(Make<TUIAttributeButton>([](TUIAttributeButton& b) {
           b.SetLabel("Go");
           b.SetIcon("run");
           b.SetShortcut("Ctrl+G");
         }));
       },
       "new AttributeButton( { caption: `Go`, icon: 'run', shortcut: 'Ctrl+G' } )"},
      {"image of a file",
       [] {
         return RefPtr<TUIAttribute>(Make<TUIAttributeImage>([](TUIAttributeImage& i) {
           i.SetName("logo");
           i.SetImageKind(ikFile);
           // Backslashes in a file path are turned into forward slashes, so C:\img\a.png becomes
           // C:/img/a.png and needs no escaping in the script literal.
           i.SetValue(Variant(std::string("C:\\img\\a.png")));
           i.SetStretch(true);
         }));
       },
       "new AttributeImage( { name: 'logo', imageKind: ImageKind.File, image: 'C:/img/a.png', stretch: true } )"},
      {"binary image",
       [] {
         return RefPtr<TUIAttribute>(Make<TUIAttributeImage>([](TUIAttributeImage& i) {
           i.SetImageKind(ikBinary);
           // The content of a binary image is not written; only its kind shows that there was one.
           i.SetValue(Variant(std::string("bytes")));
         }));
       },
       "new AttributeImage( { imageKind: ImageKind.Binary } )"},
      {"default image", [] { return RefPtr<TUIAttribute>(New<TUIAttributeImage>()); },
       "new AttributeImage( { imageKind: ImageKind.Icon } )"},
      {"empty split", [] { return RefPtr<TUIAttribute>(New<TUIAttributeHorizontalSplit>()); },
       "new AttributeHorizontalSplit()"},
      {"split of two",
       [] {
         RefPtr<TUIAttributeHorizontalSplit> s(New<TUIAttributeHorizontalSplit>());
         // With no properties to write, the list is the only argument. The named split below shows
         // the other form, where the properties come first and the list second.
         s->SetAttributes(ListOf({Field("l", "L").get(), Field("r", "R").get()}).get());
         return RefPtr<TUIAttribute>(s);
       },
       "new AttributeHorizontalSplit( [\r\n  new Attribute( { name: 'l', label: `L` } ), \r\n  new Attribute( { "
       "name: 'r', label: `R` } )\r\n] )"},
      {"named split",
       [] {
         RefPtr<TUIAttributeHorizontalSplit> s(New<TUIAttributeHorizontalSplit>());
         s->SetName("s");
         s->SetAttributes(ListOf({Field("l", "L").get()}).get());
         return RefPtr<TUIAttribute>(s);
       },
       "new AttributeHorizontalSplit( { name: 's' }, [\r\n  new Attribute( { name: 'l', label: `L` } )\r\n] )"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.make()->JavascriptCode(), c.text);
  }
}

TEST(AttributeScriptText, FontsValuesAndLists) {
  RefPtr<TUIFont> font(New<TUIFont>());
  EXPECT_EQ(font->JavascriptProperites(), "");
  // The default name is compared without regard to case, so tahoma still counts as the default
  // font and nothing is written.
  font->SetName("tahoma");
  EXPECT_EQ(font->JavascriptProperites(), "");
  // A size of 0 counts as not set and is left out like the default size of 10.
  font->SetSize(0);
  EXPECT_EQ(font->JavascriptProperites(), "");
  font->SetName("Arial");
  font->SetSize(12);
  font->GetStyle()->SetBold(true);
  // The script name differs from the setter's: strikeout is written as strikethrough.
  font->GetStyle()->SetStrikeout(true);
  EXPECT_EQ(font->JavascriptProperites(), "name: 'Arial', size: 12, style: { bold: true, strikethrough: true }");

  // Script months count from 0, so March, the 3 passed to EncodeDate, becomes 2. A date at
  // midnight is written with three arguments; a time of day adds hours, minutes and seconds, as in
  // 10, 30, 0. An empty Variant gives undefined and a Null one gives null, two different values in
  // script.
  const struct {
    Variant value;
    const char* text;
  } values[] = {
      {Variant::FromDate(EncodeDate(2024, 3, 5)), "new AttributeValue( new Date(2024, 2, 5), 'L', 'i' )"},
      {Variant::FromDate(EncodeDate(2024, 3, 5) + EncodeTime(10, 30, 0, 0)),
       "new AttributeValue( new Date(2024, 2, 5, 10, 30, 0), 'L', 'i' )"},
      {Variant(std::string("it's")), "new AttributeValue( 'it\\'s', 'L', 'i' )"},
      {Variant(true), "new AttributeValue( true, 'L', 'i' )"},
      {Variant(1.5), "new AttributeValue( 1.5, 'L', 'i' )"},
      {Variant(int32_t{-7}), "new AttributeValue( -7, 'L', 'i' )"},
      {Variant(), "new AttributeValue( undefined, 'L', 'i' )"},
      {Variant::Null(), "new AttributeValue( null, 'L', 'i' )"},
  };
  for (const auto& c : values) {
    SCOPED_TRACE(c.text);
    RefPtr<TUIAttributeValue> value(New<TUIAttributeValue>(nullptr, c.value, "L", "i"));
    EXPECT_EQ(value->JavascriptCode(), c.text);
  }

  RefPtr<TUIAttributeValues> list(New<TUIAttributeValues>());
  // An empty list gives an empty text and not a pair of brackets, so a caller can leave the
  // property out by testing the text.
  EXPECT_EQ(list->JavascriptCode(), "");
  list->Add(New<TUIAttributeValue>(nullptr, Variant(std::string("a")), "", ""));
  list->Add(New<TUIAttributeValue>(nullptr, Variant(std::string("b")), "", ""));
  EXPECT_EQ(list->JavascriptCode(),
            "[\r\n  new AttributeValue( 'a', '', '' ), \r\n  new AttributeValue( 'b', '', '' )\r\n]");
}

}  // namespace
}  // namespace velmoran
