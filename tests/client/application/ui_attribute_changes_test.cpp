// The editor attribute model without a script engine: defaults, the interfaces of each
// class, the change codes that setters announce (and those they keep quiet), lists that nest,
// fonts and margins.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "client/application/ui/attributes/ui_attribute.h"
#include "client/application/ui/attributes/ui_attribute_kinds.h"
#include "client/binding/engine/type_helper.h"
#include "common/base/var_utils.h"

namespace velmoran {
namespace {

// Records the codes an attribute announces.
struct Listener {
  // The handler captures this, so the listener must stay at one address while it is registered.
  // Its own address is also the key under which the attribute keeps the handler.
  explicit Listener(TUIAttribute* a) : attribute(a) {
    a->OnChange(this, [this](IAttribute*, int32_t code, IAttribute*) { codes.push_back(code); });
  }
  // Passing an empty handler under the same key takes the registration away, so the attribute can
  // announce changes after the listener is gone without calling into a dead object.
  ~Listener() { attribute->OnChange(this, nullptr); }
  // A copy would not be the object the handler captured, and its destructor would unregister an
  // address that was never registered.
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  // Not owned: the destructor still calls into it. Declare the listener after the RefPtr that
  // holds the attribute, so that it is destroyed first.
  TUIAttribute* attribute;
  // Codes in the order they arrive, repeats included; the tests compare the whole vector, so an
  // extra notice fails them as a missing one does.
  std::vector<int32_t> codes;
};

// Reads a fresh attribute before any setter has run. An alignment of -1 stands apart from the
// values 1 and 2 that the setters are given elsewhere, so it marks one that was not chosen.
TEST(UIAttribute, DefaultsAndTheFontMadeOnFirstRead) {
  RefPtr<TUIAttribute> a(New<TUIAttribute>());
  EXPECT_TRUE(a->GetVisible());
  EXPECT_TRUE(a->GetEnabled());
  EXPECT_FALSE(a->GetReadOnly());
  EXPECT_TRUE(a->GetShowLabel());
  EXPECT_EQ(a->GetAlignment(), -1);
  EXPECT_EQ(a->GetLabelAlignment(), -1);
  EXPECT_EQ(a->GetKind(), akField);
  TUIFont* font = a->GetFont();
  EXPECT_EQ(font->GetName(), "Tahoma");
  EXPECT_EQ(font->GetSize(), 10);
  // The second read has to return the same object; otherwise an edit made through GetFont() would
  // land in a font that nobody reads again.
  EXPECT_EQ(a->GetFont(), font);

  RefPtr<TUIAttributePanel> panel(New<TUIAttributePanel>());
  EXPECT_EQ(panel->GetKind(), akPanel);
  EXPECT_TRUE(panel->GetHeader());
  EXPECT_TRUE(panel->GetBorder());
  EXPECT_EQ(panel->GetLabel(), "");
  RefPtr<TUIAttributeImage> image(New<TUIAttributeImage>());
  EXPECT_EQ(image->GetKind(), akImage);
  EXPECT_EQ(image->GetImageKind(), ikIcon);
  // The temporary RefPtr lives until the end of the full expression, which keeps the sheet alive
  // while its page is read.
  EXPECT_EQ(RefPtr<TUIAttributeSheet>(New<TUIAttributeSheet>())->GetActivePage(), 0);
}

// The kinds made with what they hold: a space's name, an image's picture (its data type
// taken from the value), a sheet's pages and a split's sides (the list's parent becomes the
// attribute, without a notice), and a list made of attributes.
TEST(UIAttribute, KindsAreMadeWithWhatTheyHold) {
  RefPtr<TUIAttributeSpace> space(New<TUIAttributeSpace>(std::string("gap")));
  EXPECT_EQ(space->GetKind(), akSpace);
  EXPECT_EQ(space->GetName(), "gap");
  EXPECT_EQ(RefPtr<TUIAttributeSpace>(New<TUIAttributeSpace>())->GetName(), "");

  // The type is not passed in; it follows from the Variant: text gives dtVarString, the integer 5
  // gives dtInteger and an empty Variant gives dtSpec.
  const struct {
    const char* what;
    Variant image;
    TFieldDataType type;
  } images[] = {
      {"icon name", Variant(std::string("run")), dtVarString},
      {"number", Variant(5), dtInteger},
      {"none", Variant(), dtSpec},
  };
  for (const auto& c : images) {
    SCOPED_TRACE(c.what);
    RefPtr<TUIAttributeImage> image(New<TUIAttributeImage>(c.image));
    EXPECT_EQ(image->GetKind(), akImage);
    EXPECT_EQ(image->GetImageKind(), ikIcon);
    EXPECT_EQ(image->GetName(), "");
    EXPECT_TRUE(!TVarUtils::IsNotSame(image->GetValue(), c.image));
    EXPECT_EQ(image->GetType(), c.type);
  }

  RefPtr<TUIAttribute> first(New<TUIAttribute>("first", Variant(), dtVarString));
  RefPtr<TUIAttribute> second(New<TUIAttribute>("second", Variant(), dtVarString));
  RefPtr<TUIAttributes> list(New<TUIAttributes>(std::vector<RefPtr<TUIAttribute>>{first, second}));
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(list->Attribute(0), first.get());
  EXPECT_EQ(list->Attribute(1), second.get());
  // A list that has not been given to an attribute has no parent, which is the starting point for
  // the change checked after the sheet is made.
  EXPECT_EQ(list->ParentAttribute(), nullptr);

  RefPtr<TUIAttributeSheet> sheet(New<TUIAttributeSheet>(list.get()));
  EXPECT_EQ(sheet->GetKind(), akSheet);
  EXPECT_EQ(sheet->GetActivePage(), 0);
  EXPECT_EQ(sheet->GetAttributes(), list.get());
  // The constructor links both ways: the sheet returns the list, and the list names the sheet as
  // its parent. The elements were not touched, yet they report the sheet as their parent too.
  EXPECT_EQ(list->ParentAttribute(), sheet.get());
  EXPECT_EQ(second->GetParentAttribute(), sheet.get());

  // An empty list is still a list: the split returns it and becomes its parent, while a split or
  // sheet made without a list returns nullptr.
  RefPtr<TUIAttributes> sides(New<TUIAttributes>(std::vector<RefPtr<TUIAttribute>>{}));
  RefPtr<TUIAttributeHorizontalSplit> split(New<TUIAttributeHorizontalSplit>(sides.get()));
  EXPECT_EQ(split->GetKind(), akHorizontalSplit);
  EXPECT_EQ(split->GetAttributes(), sides.get());
  EXPECT_EQ(sides->ParentAttribute(), split.get());
  EXPECT_EQ(RefPtr<TUIAttributeHorizontalSplit>(New<TUIAttributeHorizontalSplit>())->GetAttributes(), nullptr);
  EXPECT_EQ(RefPtr<TUIAttributeSheet>(New<TUIAttributeSheet>())->GetAttributes(), nullptr);
}

// Each class answers its own interface and those it extends, no other; the interfaces reach
// the objects' own operations.
TEST(UIAttribute, EachClassSupportsItsInterfaces) {
  using Check = bool (*)(IInterface*);
  // The lambdas capture nothing, so they convert to the plain function pointer Check, and one
  // table can hold a test for each interface type.
  const struct {
    const char* name;
    Check supports;
  } interfaces[] = {
      {"IUIAttribute", [](IInterface* o) { return Supports<IUIAttribute>(o); }},
      {"IUIAttributePanel", [](IInterface* o) { return Supports<IUIAttributePanel>(o); }},
      {"IUIAttributeSheet", [](IInterface* o) { return Supports<IUIAttributeSheet>(o); }},
      {"IUIAttributeSpace", [](IInterface* o) { return Supports<IUIAttributeSpace>(o); }},
      {"IUIAttributeButton", [](IInterface* o) { return Supports<IUIAttributeButton>(o); }},
      {"IUIAttributeImage", [](IInterface* o) { return Supports<IUIAttributeImage>(o); }},
      {"IUIAttributeHorizontalSplit", [](IInterface* o) { return Supports<IUIAttributeHorizontalSplit>(o); }},
      {"IUIAttributeValue", [](IInterface* o) { return Supports<IUIAttributeValue>(o); }},
      {"IUIDesignPropertyValue", [](IInterface* o) { return Supports<IUIDesignPropertyValue>(o); }},
      {"IUIAttributeValues", [](IInterface* o) { return Supports<IUIAttributeValues>(o); }},
      {"IUIAttributeCommand", [](IInterface* o) { return Supports<IUIAttributeCommand>(o); }},
      {"IUIAttributes", [](IInterface* o) { return Supports<IUIAttributes>(o); }},
  };
  // The RefPtr in each row keeps its object alive for the whole double loop; the supported names
  // must be spelled as in the interfaces table, or the search below finds nothing.
  const struct {
    const char* what;
    RefPtr<TInterfacedObject> object;
    std::vector<std::string> supported;
  } objects[] = {
      {"field", RefPtr<TInterfacedObject>(New<TUIAttribute>()), {"IUIAttribute"}},
      {"panel", RefPtr<TInterfacedObject>(New<TUIAttributePanel>()), {"IUIAttribute", "IUIAttributePanel"}},
      {"sheet", RefPtr<TInterfacedObject>(New<TUIAttributeSheet>()), {"IUIAttribute", "IUIAttributeSheet"}},
      {"space", RefPtr<TInterfacedObject>(New<TUIAttributeSpace>()), {"IUIAttribute", "IUIAttributeSpace"}},
      {"button", RefPtr<TInterfacedObject>(New<TUIAttributeButton>()), {"IUIAttribute", "IUIAttributeButton"}},
      {"image", RefPtr<TInterfacedObject>(New<TUIAttributeImage>()), {"IUIAttribute", "IUIAttributeImage"}},
      {"split", RefPtr<TInterfacedObject>(New<TUIAttributeHorizontalSplit>()),
       {"IUIAttribute", "IUIAttributeHorizontalSplit"}},
      {"value", RefPtr<TInterfacedObject>(New<TUIAttributeValue>()), {"IUIAttributeValue"}},
      {"design value", RefPtr<TInterfacedObject>(New<TUIDesignPropertyValue>()),
       {"IUIAttributeValue", "IUIDesignPropertyValue"}},
      {"values", RefPtr<TInterfacedObject>(New<TUIAttributeValues>()), {"IUIAttributeValues"}},
      {"command", RefPtr<TInterfacedObject>(New<TUIAttributeCommand>()), {"IUIAttributeCommand"}},
      {"list", RefPtr<TInterfacedObject>(New<TUIAttributes>()), {"IUIAttributes"}},
  };
  // Runs the full cross product, 12 objects by 12 interfaces or 144 checks. A name absent from an
  // object's row is expected to be refused, so a class that answers too much fails just like one
  // that answers too little. A new kind needs a row in both tables.
  for (const auto& o : objects)
    for (const auto& i : interfaces) {
      const bool expected =
          std::find(o.supported.begin(), o.supported.end(), std::string(i.name)) != o.supported.end();
      EXPECT_EQ(i.supports(static_cast<IBaseInterface*>(o.object.get())), expected) << o.what << " " << i.name;
    }

  RefPtr<TUIAttributePanel> panel(New<TUIAttributePanel>());
  Listener listener(panel.get());
  // From here the calls go through interface pointers, while the results are read from the object,
  // which shows that both reach the same state.
  IUIAttributePanel* asPanel = panel.get();
  asPanel->SetBorder(false);
  static_cast<IUIAttribute*>(asPanel)->SetVisible(false);
  EXPECT_FALSE(panel->GetBorder());
  // The codes come in call order: the border change is announced as acBackground, then the
  // visibility change as acVisible.
  EXPECT_EQ(listener.codes, (std::vector<int32_t>{acBackground, acVisible}));
  // The identifier is compared as text, so editing it by accident fails here even though the code
  // would still compile.
  EXPECT_EQ(std::string(IID_IUIAttributePanel), "{DCC9E7CF-181B-48A4-A06A-521B091494E5}");
}

// The explicit checks take an object of their interface as it is, whether the Variant holds
// the object or an interface reference to it, and refuse objects of any other class.
TEST(UIAttribute, ExplicitChecksAskForTheirInterface) {
  RefPtr<TUIAttributeButton> button(New<TUIAttributeButton>());
  RefPtr<TUIAttributes> list(New<TUIAttributes>());
  RefPtr<TUIAttributeValues> values(New<TUIAttributeValues>());
  // The same button is wrapped twice, once as an object and once as an interface reference,
  // because the two forms have to be recognised separately and lead back to one object.
  const Variant buttonObject = TTypeHelper::ObjectAsVariant(button.get());
  const Variant buttonInterface(RefPtr<IInterface>(static_cast<IUIAttribute*>(button.get())));
  const Variant listObject = TTypeHelper::ObjectAsVariant(list.get());
  const Variant listInterface(RefPtr<IInterface>(static_cast<IUIAttributes*>(list.get())));
  const Variant valuesObject = TTypeHelper::ObjectAsVariant(values.get());
  const struct {
    const char* what;
    Variant value;
    // The expected pointer also gives the expected result: nullptr means that the check returns
    // false. The last two rows have nullptr in both columns; a value list is refused although it
    // is a list as well.
    TInterfacedObject* attribute;  // what IsAttributeObjectExplicit finds
    TInterfacedObject* list;       // what IsAttributesObjectExplicit finds
  } cases[] = {
      {"button", buttonObject, button.get(), nullptr},
      {"button's interface", buttonInterface, button.get(), nullptr},
      {"list", listObject, nullptr, list.get()},
      {"list's interface", listInterface, nullptr, list.get()},
      {"value list", valuesObject, nullptr, nullptr},
      {"number", Variant(5), nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The output starts with a real object on purpose. A refused value must leave it null, so a
    // check that returned false without clearing it would fail on the pointer comparison below.
    RefPtr<TUIAttribute> attribute(New<TUIAttribute>());
    EXPECT_EQ(TUIAttribute::IsAttributeObjectExplicit(c.value, attribute), c.attribute != nullptr);
    EXPECT_EQ(static_cast<TInterfacedObject*>(attribute.get()), c.attribute);
    RefPtr<TUIAttributes> found(New<TUIAttributes>());
    EXPECT_EQ(TUIAttributes::IsAttributesObjectExplicit(c.value, found), c.list != nullptr);
    // The cast brings the found list to the table's common base type, so that the comparison is
    // about identity and not about content.
    EXPECT_EQ(static_cast<TInterfacedObject*>(found.get()), c.list);
  }
}

// The cases share one attribute and run from top to bottom, each building on the state left by
// those before it. "same value" is quiet only because "value" has already stored 5, and "visible
// again false" relies on the case above it. Reordering or removing rows can change what later rows
// announce.
TEST(UIAttribute, SettersAnnounceTheirCodesOnlyOnChange) {
  RefPtr<TUIAttributeImage> a(New<TUIAttributeImage>());
  // Codes are written as numbers here, which pins the values themselves and not just the
  // constants' names. Several setters share one: 2 covers label display, label suffix and status,
  // and 12 covers background, grid lines and stretch.
  const struct {
    const char* what;
    std::function<void()> change;
    std::vector<int32_t> codes;
  } cases[] = {
      {"value", [&] { a->SetValue(Variant(5)); }, {4}},
      {"same value", [&] { a->SetValue(Variant(5)); }, {}},
      {"visible", [&] { a->SetVisible(false); }, {10}},
      {"visible again false", [&] { a->SetVisible(false); }, {}},
      {"read-only", [&] { a->SetReadOnly(true); }, {11}},
      {"enabled", [&] { a->SetEnabled(false); }, {19}},
      {"show label", [&] { a->SetShowLabel(false); }, {2}},
      {"label suffix", [&] { a->SetLabelSuffix(Variant(std::string(":"))); }, {2}},
      {"status", [&] { a->SetStatus(Variant(true)); }, {2}},
      {"background", [&] { a->SetBackground("Red"); }, {12}},
      {"grid lines", [&] { a->SetGridLines(Variant(true)); }, {12}},
      {"foreground", [&] { a->SetForeground("Blue"); }, {13}},
      {"hint", [&] { a->SetHint("h"); }, {14}},
      {"alignment", [&] { a->SetAlignment(2); }, {18}},
      {"width", [&] { a->SetWidth(Variant(std::string("20ch"))); }, {21}},
      {"margins", [&] { a->SetMargins(New<TUIMargins>()); }, {22}},
      {"font", [&] { a->SetFont(New<TUIFont>()); }, {20}},
      {"same font", [&] { a->SetFont(a->GetFont()); }, {}},
      {"expanded", [&] { a->SetExpanded(true); }, {25}},
      {"editor underline", [&] { a->SetEditorUnderline(Variant(true)); }, {26}},
      {"lookup buttons", [&] { a->SetLookupButtons(Variant(true)); }, {27}},
      {"undefined text", [&] { a->SetUndefinedText(Variant(std::string("-"))); }, {28}},
      {"image kind", [&] { a->SetImageKind(ikUrl); }, {4}},
      {"stretch", [&] { a->SetStretch(true); }, {12}},
      {"quiet setters",
       [&] {
         // Five setters run within one case and the expected vector is empty, so a notice from any
         // of them fails it. They store their values without telling listeners.
         a->SetData(Variant(1));
         a->SetDefaultValue(Variant(2));
         a->SetFormatDisplay("0");
         a->SetShortcut("F2");
         a->SetChangeOnTyping(Variant(true));
       },
       {}},
      {"invalidate", [&] { a->Invalidate(false); }, {4, 10, 19}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new listener for each case starts with no codes and leaves at the end of the iteration, so
    // the vector holds just what this one change announced.
    Listener listener(a.get());
    c.change();
    EXPECT_EQ(listener.codes, c.codes);
  }
}

// Builds two levels: top holds first and panel, and the panel's own list holds three inner
// attributes. The rest of the test checks what passes between the levels: parents, the modified
// mark, searches and invalidation.
TEST(UIAttribute, ListsNestAndMarkEachOtherModified) {
  RefPtr<TUIAttributes> top(New<TUIAttributes>());
  RefPtr<TUIAttributePanel> panel(New<TUIAttributePanel>("P"));
  RefPtr<TUIAttribute> first(New<TUIAttribute>("first", Variant(), dtVarString));
  top->Add(static_cast<IAttribute*>(first.get()));
  top->Add(static_cast<IAttribute*>(panel.get()));
  RefPtr<TUIAttributes> contents(New<TUIAttributes>());
  // The list is attached while still empty and filled afterwards, so the attributes added later
  // must also find their way to the panel.
  panel->SetAttributes(contents.get());
  RefPtr<TUIAttribute> inner[3];
  for (int i = 0; i < 3; ++i) {
    inner[i] = RefPtr<TUIAttribute>(New<TUIAttribute>("inner" + std::to_string(i), Variant(), dtVarString));
    contents->Add(static_cast<IAttribute*>(inner[i].get()));
  }
  // Level counts the attributes above: panel sits directly in top and gets 0, inner[0] has the
  // panel above it and gets 1.
  EXPECT_EQ(panel->Level(), 0);
  EXPECT_EQ(inner[0]->Level(), 1);
  EXPECT_EQ(inner[0]->GetParentAttribute(), panel.get());
  // The top list belongs to no attribute, so its direct members have no parent attribute even
  // though they are in a list.
  EXPECT_EQ(first->GetParentAttribute(), nullptr);

  // Both marks are cleared first. Without that, a mark left from building the lists could make the
  // checks below pass without the value change having done anything.
  top->IsModified(false);
  contents->IsModified(false);
  // The change starts two levels down and has to climb: it marks contents, which holds the
  // attribute, and then top, which holds the panel.
  inner[1]->SetValue(Variant(std::string("x")));
  EXPECT_TRUE(contents->IsModified());
  EXPECT_TRUE(top->IsModified());

  // Only contents holds inner2, so finding it from top proves that the search goes down into
  // nested lists. With no match the result is nullptr.
  EXPECT_EQ(top->Find([](IUIAttribute* a) { return a->GetName() == "inner2"; }), inner[2].get());
  EXPECT_EQ(top->Find([](IUIAttribute* a) { return a->GetName() == "none"; }), nullptr);

  Listener onPanel(panel.get());
  Listener onInner(inner[0].get());
  // With true the panel passes the call on to its contents, so inner[0] announces the same three
  // codes as the panel. They are the codes that the value, visible and enabled setters announce.
  panel->Invalidate(true);
  EXPECT_EQ(onPanel.codes, (std::vector<int32_t>{4, 10, 19}));
  EXPECT_EQ(onInner.codes, (std::vector<int32_t>{4, 10, 19}));

  RefPtr<TUIAttribute> loose(New<TUIAttribute>());
  loose->Delete();  // in no list: nothing happens
  // Deleting takes the attribute out of its list, 3 members becoming 2. The object itself lives
  // on, held by the RefPtr in the array.
  inner[2]->Delete();
  EXPECT_EQ(contents->Count(), 2);
  // The two listeners above are still registered at this point, but on attributes; they do not
  // count as handlers of the list.
  EXPECT_FALSE(top->HasHandlers());
}

// The attribute expects text, and the test follows its list of choices through being set, changed,
// emptied and replaced by one of the wrong type.
TEST(UIAttribute, PossibleValues) {
  RefPtr<TUIAttribute> a(New<TUIAttribute>("n", Variant(), dtVarString));
  RefPtr<TUIAttributeValues> values(New<TUIAttributeValues>());
  // A Null value is accepted beside texts, so a list for a text attribute can offer an entry that
  // stands for no value.
  values->Add(New<TUIAttributeValue>(nullptr, Variant::Null(), "none", ""));
  values->Add(New<TUIAttributeValue>(nullptr, Variant(std::string("a")), "A", ""));
  {
    // The inner block ends the listener before the part that throws, so only the changes within
    // the block are recorded.
    Listener listener(a.get());
    a->SetPossibleValues(values.get());
    EXPECT_EQ(listener.codes, (std::vector<int32_t>{15}));
    // Setting the list already in place is quiet, and so is deleting a value that the list does
    // not contain.
    a->SetPossibleValues(values.get());
    values->Delete(Variant(std::string("zz")));
    EXPECT_EQ(listener.codes, (std::vector<int32_t>{15}));
    // The attribute passes on changes made directly to its list. Clear announces even when the
    // list is already empty, so two calls add two codes to the first one, giving 15 three times.
    values->Clear();
    values->Clear();
    EXPECT_EQ(listener.codes, (std::vector<int32_t>{15, 15, 15}));
  }
  RefPtr<TUIAttributeValues> numbers(New<TUIAttributeValues>());
  numbers->Add(New<TUIAttributeValue>(nullptr, Variant(7), "seven", ""));
  try {
    a->SetPossibleValues(numbers.get());
    // FAIL records the failure and returns from the test, so it does not end up in the catch block
    // below.
    FAIL() << "a number among texts was taken";
  } catch (const std::exception& e) {
    // The message takes the value's label, the attribute's name and the descriptions of both
    // types, so changing the wording of a type's description breaks this text too.
    EXPECT_EQ(std::string(e.what()),
              "AttributeValue `seven` type is invalid. Attribute `n` expects type `Variable length text`, actual AttributeValue type "
              "is `Whole number`.");
  }
  // The type check does not undo the assignment: after the exception the attribute holds the new
  // list. A caller that catches the exception must not count on the old one.
  EXPECT_EQ(a->GetPossibleValues(), numbers.get());
  numbers->SetReadOnly(true);
  // Read-only is a property of the list itself, so Add throws even though the list is reached
  // directly and not through the attribute.
  EXPECT_THROW(numbers->Add(New<TUIAttributeValue>()), std::exception);
}

// The two leading null arguments are the script context and instance, and the objects must work
// without them.
TEST(UIFontAndMargins, FontsAndStylesMadeWithoutContextStartAtTheirDefaults) {
  RefPtr<TUIFont> font(New<TUIFont>(nullptr, nullptr));
  EXPECT_EQ(font->GetName(), "Tahoma");
  EXPECT_EQ(font->GetSize(), 10);
  EXPECT_EQ(font->js_context(), nullptr);
  EXPECT_EQ(font->js_instance(), nullptr);
  RefPtr<TUIFontStyle> style(New<TUIFontStyle>(nullptr, nullptr, font.get()));
  EXPECT_FALSE(style->AnySet());
  // Passing the font to the style's constructor only tells the style about the font; the link does
  // not run back. The font still has no stored style until one is set or made through it.
  EXPECT_EQ(font->StoredStyle(), nullptr) << "the font does not take the style";
}

TEST(UIAttribute, ValuesMadeWithoutSessionKeepWhatTheyAreGiven) {
  RefPtr<TUIAttributeValue> value(New<TUIAttributeValue>(Variant(7), "seven", "num"));
  EXPECT_EQ(V2Int(value->GetValue()), 7);
  EXPECT_EQ(value->GetLabel(), "seven");
  EXPECT_EQ(value->GetIcon(), "num");
  EXPECT_EQ(value->js_context(), nullptr);
  // The fourth argument is the script identifier. It can be read back but does not appear in the
  // text, which has the same three arguments as a plain value: value, label and icon.
  RefPtr<TUIDesignPropertyValue> design(New<TUIDesignPropertyValue>(Variant(std::string("a")), "A", "", "alpha"));
  EXPECT_EQ(V2Str(design->GetValue()), "a");
  EXPECT_EQ(design->GetLabel(), "A");
  EXPECT_EQ(design->GetJSIdentifier(), "alpha");
  EXPECT_EQ(design->JavascriptCode(), "new AttributeValue( 'a', 'A', '' )");
}

TEST(UIFontAndMargins, StyleIsCopiedAndEmptyCannotChange) {
  RefPtr<TUIFont> font(New<TUIFont>());
  RefPtr<TUIFontStyle> other(New<TUIFontStyle>());
  other->SetItalic(true);
  font->SetStyle(other.get());
  // Changing the source after SetStyle shows that the font took a copy. Had it kept the pointer,
  // the font would lose its italic here.
  other->SetItalic(false);
  EXPECT_TRUE(font->GetStyle()->GetItalic());
  // A null style is not an error; it brings the font's style back to its defaults.
  font->SetStyle(nullptr);
  EXPECT_FALSE(font->GetStyle()->GetItalic());

  RefPtr<TUIMargins> margins(New<TUIMargins>());
  // A side that was not set reads as the integer 0, while a percentage is given back as the text
  // it was set with.
  EXPECT_EQ(margins->GetLeft().AsInteger(), 0);
  margins->SetLeft(Variant(std::string("10%")));
  EXPECT_EQ(margins->GetLeft().AsString(), "10%");
  EXPECT_THROW(margins->SetTop(Variant(std::string("wide"))), std::exception);

  // Empty() returns one shared object. That is why it must refuse changes: a write through one
  // holder would be seen by the others.
  EXPECT_EQ(TUIMargins::Empty(), TUIMargins::Empty());
  EXPECT_THROW(TUIMargins::Empty()->SetLeft(Variant(3)), std::exception);
  // The refused call left no trace, so the exception comes before the value is stored.
  EXPECT_EQ(TUIMargins::Empty()->GetLeft().AsInteger(), 0);
  EXPECT_THROW(TUIFont::Empty()->SetName("Arial"), std::exception);
  // The lock reaches the style of the shared font too; guarding only the font's own setters would
  // leave this way open.
  EXPECT_THROW(TUIFont::Empty()->GetStyle()->SetBold(true), std::exception);
  EXPECT_EQ(TUIFont::Empty()->GetName(), "Tahoma");
}

}  // namespace
}  // namespace velmoran
