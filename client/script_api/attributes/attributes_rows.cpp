/*
 * Builds the table that ties each attribute script class to its parent, its native class, the
 * function that registers its members and the function that writes its type declaration. The
 * declaration functions pass the class template to GeneratedInterface together with hand-written
 * members, for types that the template alone does not express. The kinds of attribute share one
 * list of members to omit, which OmitWith extends for those that leave out more. The text is built
 * when a declaration function is called, not when the table is made.
 */
#include "client/script_api/attributes/attributes_rows.h"

#include "client/application/ui/attributes/ui_attribute.h"
#include "client/application/ui/attributes/ui_attribute_kinds.h"
#include "client/script_api/attributes/attribute_js.h"
#include "client/script_api/chain/interface_declarations.h"

namespace velmoran {

namespace {

// The members of AttributeIntf that the interfaces of panels and splits leave out; sheets
// and spaces also leave out "attributes", buttons and images "attributes" and "expanded".
const std::vector<std::string> kOmitPanel = {
    "kind",     "label",     "labelWidth", "labelAlignment", "labelSuffix",  "labelStyled",
    "value",    "getValue",  "setValue",   "oldValue",       "defaultValue", "values",
    "getValues", "readOnly", "getReadOnly", "formatDisplay", "formatEdit",   "editorUnderline"};

// "kind" and the leading names, then the rest of the panels' list.
std::vector<std::string> OmitWith(std::vector<std::string> leading) {
  // Copying starts at the second element because `leading` already brings "kind", the first one.
  // OmitWith({"kind", "attributes"}) gives kind, attributes, label, labelWidth and so on, 19 names
  // without a duplicate. A caller that left out "kind" would lose it from the result, and "kind"
  // must stay first in kOmitPanel.
  leading.insert(leading.end(), kOmitPanel.begin() + 1, kOmitPanel.end());
  return leading;
}

// The first list types the members of a live attribute, the second the optional members of a
// description of one. The second is wider on purpose: `visible`, for example, is a plain boolean
// on the attribute, but a description may also give a function that computes it. A member whose
// type changes usually needs its line changed in both lists.
std::string AttributeDeclaration(const TClassTemplate& tmpl) {
  return GeneratedInterface(
      tmpl,
      {"get margins(): Margins",
       "value: any",
       "get values(): AttributeValues",
       "get attributes(): Attributes",
       "get subattributes(): Attributes",
       "visible: boolean",
       "enabled: boolean",
       "readOnly: boolean",
       "background: string",
       "foreground: string",
       "font: Font",
       "click( handler: (e: AttributeMouseEvent)=> any ): any",
       "dblClick( handler: (e: AttributeMouseEvent)=> any ): any",
       "doubleClick( handler: (e: AttributeMouseEvent)=> any ): any",
       "buttonClick( handler: (e: AttributeMouseEvent)=> any ): any",
       "keyDown( handler: (e: AttributeKeyEvent)=> any ): any",
       "change( handler: (attr: any, value: any)=>any ): any",
       "readonly commands: AttributeCommand[]"},
      {"margins?: Margins | MarginsIntf | number | string",
       "value?: any | ( (a: any /*Attribute | __record*/) => any )",
       "values?: AttributeValueArray | any[] | ( (a: any /*Attribute | __record*/)=> (AttributeValueArray | any[]))",
       "attributes?: Attributes | AttributeArray",
       "subattributes?: Attributes | AttributeArray | ( (a: any /*Attribute | __record*/)=> (Attributes | "
       "AttributeArray) )",
       "visible?: boolean | ( (a: any /*Attribute | __record*/)=> boolean )",
       "readOnly?: boolean | ( (a: any /*Attribute | __record*/) => boolean )",
       "enabled?: boolean | ( (a: any /*Attribute | __record*/) => boolean )",
       "background?: string | ( (a: any /*Attribute | __record*/) => string )",
       "foreground?: string | ( (a: any /*Attribute | __record*/) => string )",
       "font?: Font | FontIntf",
       "lookupButtons?: boolean | ((record: any, field: string, button: string)=> boolean)",
       "click?: (e: AttributeMouseEvent)=> any",
       "dblClick?: (e: AttributeMouseEvent)=> any",
       "doubleClick?: (e: AttributeMouseEvent)=> any",
       "buttonClick?: (e: AttributeMouseEvent)=> any",
       "keyDown?: (e: AttributeKeyEvent)=> any",
       "change?: (attr: any, value: any)=>any",
       "commands?: (AttributeCommand | AttributeCommandIntf)[]",
       "parent?: Attribute",
       "kind?: AttributeKind"},
      {}, false);
}

// Panels and horizontal splits hold attributes and take view options.
std::string AttributeContainerDeclaration(const TClassTemplate& tmpl) {
  // "attributes" is declared here and so must stay out of kOmitPanel, which is passed unchanged;
  // the other kinds add that name through OmitWith.
  return GeneratedInterface(tmpl, {"get attributes(): Attributes"},
                            {"attributes?: Attributes | AttributeArray", "options?: ViewOptions"}, kOmitPanel, false);
}

// A sheet shows its children as `pages`, so "attributes" is omitted and "pages" takes its place in
// both lists, with the same types.
std::string AttributeSheetDeclaration(const TClassTemplate& tmpl) {
  return GeneratedInterface(tmpl, {"get pages(): Attributes"},
                            {"pages?: Attributes | AttributeArray", "options?: ViewOptions"},
                            OmitWith({"kind", "attributes"}), false);
}

// A space adds no members of its own to the declaration; it differs from Attribute just by what is
// omitted.
std::string AttributeSpaceDeclaration(const TClassTemplate& tmpl) {
  return GeneratedInterface(tmpl, {}, {}, OmitWith({"kind", "attributes"}), false);
}

// Buttons and images.
std::string AttributeLeafDeclaration(const TClassTemplate& tmpl) {
  // Compared with a space, "expanded" is omitted as well, which makes 20 names.
  return GeneratedInterface(tmpl, {}, {}, OmitWith({"kind", "attributes", "expanded"}), false);
}

// The chain registers no `enabled` property, so the member is added by hand to the description,
// where it may be a boolean or a function that answers one.
std::string AttributeCommandDeclaration(const TClassTemplate& tmpl) {
  return GeneratedInterface(tmpl, {}, {"enabled?: boolean | ((a: any /*Attribute | __record*/)=>boolean)"}, {},
                            true);
}

// The members of Attribute.
void AttributeChain(Tv8Engine& engine) { RegisterAttributeChain(engine); }

}  // namespace

// A row's parent is the script name of another row, or empty for a class without one, so renaming
// a class means changing the rows that extend it too. Each parent stands above its children here;
// keep that order when adding a row. The rows of AttributeValues and Attributes end after the
// chain and name no declaration function. A new kind of attribute needs its row here besides its
// Register function.
std::vector<TScriptClassRow> AttributeClassRows() {
  return {
      {"AttributeValue", "", &kNative<TUIAttributeValue>, &RegisterAttributeValueChain, &PlainGeneratedInterface},
      {"DesignPropertyValue", "AttributeValue", &kNative<TUIDesignPropertyValue>, &RegisterDesignPropertyValueChain,
       &PlainGeneratedInterface},
      {"AttributeValues", "", &kNative<TUIAttributeValues>, &RegisterAttributeValuesChain},
      {"Attribute", "", &kNative<TUIAttribute>, &AttributeChain, &AttributeDeclaration},
      {"AttributePanel", "Attribute", &kNative<TUIAttributePanel>, &RegisterAttributePanelChain,
       &AttributeContainerDeclaration},
      {"AttributeHorizontalSplit", "Attribute", &kNative<TUIAttributeHorizontalSplit>,
       &RegisterAttributeHorizontalSplitChain, &AttributeContainerDeclaration},
      {"AttributeSheet", "Attribute", &kNative<TUIAttributeSheet>, &RegisterAttributeSheetChain,
       &AttributeSheetDeclaration},
      {"AttributeSpace", "Attribute", &kNative<TUIAttributeSpace>, &RegisterAttributeSpaceChain,
       &AttributeSpaceDeclaration},
      {"AttributeButton", "Attribute", &kNative<TUIAttributeButton>, &RegisterAttributeButtonChain,
       &AttributeLeafDeclaration},
      {"AttributeImage", "Attribute", &kNative<TUIAttributeImage>, &RegisterAttributeImageChain,
       &AttributeLeafDeclaration},
      {"Attributes", "", &kNative<TUIAttributes>, &RegisterAttributesChain},
      {"AttributeCommand", "", &kNative<TUIAttributeCommand>, &RegisterAttributeCommandChain,
       &AttributeCommandDeclaration},
  };
}

}  // namespace velmoran
