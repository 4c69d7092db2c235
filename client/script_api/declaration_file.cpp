/*
 * Collects the TypeScript declarations of the script classes and writes them out as one file.
 * AfterChain is given each template once its members are in place, looks its name up in two tables
 * and adds the matching interface to the buffer's text; the class "__path" instead sets the fixed
 * opening part. WriteDeclarationFile then takes such a text, adds a type declaration for each
 * class of the engine and writes the result in a single call. The order matters: the opening part
 * replaces the buffer, so it has to come before any interface.
 */
#include "client/script_api/declaration_file.h"

#include <string_view>
#include <vector>

#include "client/binding/templates/class_template.h"
#include "client/binding/engine/v8_engine.h"
#include "client/session/session_types_file.h"

namespace velmoran {

namespace {

// The declarations every developer file begins with: the attribute lists, the view and file
// options and the event classes of attributes, views and applications. Written with "\n"
// here; the file has CR LF.
constexpr std::string_view kFixedDeclarations = R"(declare type AttributeArray = Array<
  Attribute |
  AttributePanel |
  AttributeHorizontalSplit |
  AttributeSheet |
  AttributeSpace |
  AttributeButton |
  AttributeImage |
  AttributeIntf |
  AttributePanelIntf |
  AttributeHorizontalSplitIntf |
  AttributeSheetIntf |
  AttributeSpaceIntf |
  AttributeButtonIntf |
  AttributeImageIntf
>;

declare type AttributeValueArray = AttributeValues | AttributeValue[] | AttributeImageIntf[];

declare class ViewOptions {
  labels?: boolean;
  labelsWidth?: string | number;
  labelsSuffix?: string;
  labelsAlignment?: Alignment;
  labelsStyled?: boolean;
  status?: boolean;
  readOnly?: boolean;
  gridLines?: boolean;
  editorUnderlines?: boolean;
  hints?: boolean;
  undefinedText?: string;
  buttonsAlwaysVisible?: boolean;
  changeOnTyping?: boolean;
  lookupButtons?: boolean | ((record: any, field: string, button: string)=> boolean);
}

declare interface FileOptions {
  flags?: string /* 'r' | 'r+' | 'w' | 'w+' | 'a' | 'a+' */;
  position?: number | 0;
  overwrite?: boolean | false;
  encoding?: string | 'utf-8';
  shareExclusive?: boolean | false;
  shareRead?: boolean | false;
  shareWrite?: boolean | false;
  shareAll?: boolean | true;
}

declare class AttributeEvent {
  readonly target: any;
  readonly originalTarget: any;
}

declare class AttributeKeyEvent extends AttributeEvent {
  readonly keyCode: number;
  readonly key: string;
  readonly shift: boolean;
  readonly alt: boolean;
  readonly ctrl: boolean;
}

declare class AttributeMouseEvent extends AttributeEvent {
  readonly x: number;
  readonly y: number;
  readonly left: boolean;
  readonly middle: boolean;
  readonly right: boolean;
  readonly shift: boolean;
  readonly alt: boolean;
  readonly ctrl: boolean;
  readonly button?: string;
}

declare class ViewEvent {
  readonly target: any;
  readonly originalTarget: any;
}

declare class ViewCloseEvent extends ViewEvent {
  cancel: boolean;
}

declare class ViewDropEvent extends ViewEvent {
  readonly files: any[];
  readonly ctrl: boolean;
}

declare class DialogViewCloseEvent extends ViewCloseEvent {
  readonly result: any;
  readonly button: string;
}

declare class ViewKeyEvent extends ViewEvent {
  readonly keyCode: number;
  readonly key: string;
  readonly shift: boolean;
  readonly alt: boolean;
  readonly ctrl: boolean;
  handled: boolean;
}

declare class ViewMouseEvent extends ViewEvent {
  readonly x: number;
  readonly y: number;
  readonly left: boolean;
  readonly middle: boolean;
  readonly right: boolean;
  readonly shift: boolean;
  readonly alt: boolean;
  readonly ctrl: boolean;
  readonly button?: string;
  handled: boolean;
}

declare class AppEvent {
  readonly target: any;
  readonly originalTarget: any;
}

declare class AppCloseEvent extends AppEvent {
  cancel: boolean;
}

declare class AppKeyEvent extends AppEvent {
  readonly keyCode: number;
  readonly key: string;
  readonly shift: boolean;
  readonly alt: boolean;
  readonly ctrl: boolean;
  handled: boolean;
}

declare class AppMouseEvent extends AppEvent {
  readonly x: number;
  readonly y: number;
  readonly left: boolean;
  readonly middle: boolean;
  readonly right: boolean;
  readonly shift: boolean;
  readonly alt: boolean;
  readonly ctrl: boolean;
  readonly button?: string;
  handled: boolean;
}

)";

// The interface generated from a class's properties after its chain.
struct TGeneratedInterface {
  // Compared with the template's name in full and with case; the first row that matches is the one
  // used.
  const char* className;
  std::vector<std::string> exclude;     // property declarations left out
  std::vector<std::string> additional;  // member texts added after the properties
  std::vector<std::string> omit;        // members of the parent's interface left out
  // True for AttributeCommand alone in the table below; the other rows pass false.
  bool includeReadOnly;
};

// The members of AttributeIntf that the interfaces of panels and splits leave out; sheets
// and spaces also leave out "attributes", buttons and images "attributes" and "expanded".
const std::vector<std::string> kOmitPanel = {
    "kind",     "label",     "labelWidth", "labelAlignment", "labelSuffix",  "labelStyled",
    "value",    "getValue",  "setValue",   "oldValue",       "defaultValue", "values",
    "getValues", "readOnly", "getReadOnly", "formatDisplay", "formatEdit",   "editorUnderline"};

// "kind" and the leading names, then the rest of the panels' list.
std::vector<std::string> OmitWith(std::vector<std::string> leading) {
  // Skips the first entry of kOmitPanel because the leading names bring "kind" themselves, so
  // "kind" has to stay first in that list. The panel list has 18 names: the sheet list becomes 2 +
  // 17 = 19 names and the button list 3 + 17 = 20. A name added to kOmitPanel after "kind" reaches
  // all three lists.
  leading.insert(leading.end(), kOmitPanel.begin() + 1, kOmitPanel.end());
  return leading;
}

// The rows are built on the first call and shared by later ones. kOmitSheet and kOmitButton have
// to be defined before kInterfaces, whose rows copy them. An `exclude` entry is a whole
// declaration text such as "value: any", whereas an `omit` entry is a bare member name. In the
// Attribute row most excluded texts come back in `additional` in a looser form: "value: any"
// leaves and "value?: any | ( ... => any )" enters, so that script can pass a function where the
// class itself has a plain value. When such a declaration changes in the class's chain, its text
// here has to change with it.
const std::vector<TGeneratedInterface>& GeneratedInterfaces() {
  static const std::vector<std::string> kOmitSheet = OmitWith({"kind", "attributes"});
  static const std::vector<std::string> kOmitButton = OmitWith({"kind", "attributes", "expanded"});
  static const std::vector<TGeneratedInterface> kInterfaces = {
      {"AttributeValue", {}, {}, {}, false},
      {"DesignPropertyValue", {}, {}, {}, false},
      {"Attribute",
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
       {},
       false},
      {"AttributePanel",
       {"get attributes(): Attributes"},
       {"attributes?: Attributes | AttributeArray", "options?: ViewOptions"},
       kOmitPanel,
       false},
      {"AttributeHorizontalSplit",
       {"get attributes(): Attributes"},
       {"attributes?: Attributes | AttributeArray", "options?: ViewOptions"},
       kOmitPanel,
       false},
      {"AttributeSheet",
       {"get pages(): Attributes"},
       {"pages?: Attributes | AttributeArray", "options?: ViewOptions"},
       kOmitSheet,
       false},
      {"AttributeSpace", {}, {}, kOmitSheet, false},
      {"AttributeButton", {}, {}, kOmitButton, false},
      {"AttributeImage", {}, {}, kOmitButton, false},
      {"AttributeCommand", {}, {"enabled?: boolean | ((a: any /*Attribute | __record*/)=>boolean)"}, {}, true},
      {"Parameter", {}, {}, {}, false},
      {"Command", {}, {}, {}, false},
      {"FontStyle", {}, {}, {}, false},
  };
  return kInterfaces;
}

// An interface written as it stands after a class's chain.
struct TFixedInterface {
  // The class whose chain triggers the text, which need not resemble the interface's name:
  // BrowseOptions is written after ObjectLocalization.
  const char* afterClass;
  // The lines carry no line ends of their own; AfterChain adds CR LF to each and then the closing
  // brace.
  std::vector<std::string> lines;  // the header, then the members; "}" follows
};

// No class name stands in both tables. AfterChain searches the generated one first and returns on
// a match, so a row added here for a class that is also listed there would not be reached.
const std::vector<TFixedInterface>& FixedInterfaces() {
  static const std::vector<TFixedInterface> kInterfaces = {
      {"QueryParameter",
       {"declare interface QueryParameterIntf {", "  name?: string | __field | __class;",
        "  operator?: WhereOperator;            ", "  value?: any;",
        // The last member has no ";": none is needed before the closing brace.
        "  values?: AttributeValueArray | any[] | ((p: QueryParameter)=> (AttributeValueArray | any[]))"}},
      {"Sorting",
       {"declare interface SortingIntf {", "  field?: string | __field | __class;", "  sorting?: SortingOrder;"}},
      {"Grouping", {"declare interface GroupingIntf {", "  field?: string | __field | __class;"}},
      {"Summary",
       {"declare interface SummaryIntf {", "  field?: string | __field | __class;", "  kind?: SummaryKind;",
        "  position?: number;", "  format?: string;"}},
      {"Filter",
       {"declare interface FilterIntf {", "  field?: string | __field | __class;", "  operator?: WhereOperator;",
        "  value?: any;"}},
      {"ObjectLocalization",
       {"declare interface BrowseOptions {",
        "  open?: boolean | true;",
        "  save?: boolean | false;",
        "  title?: string | '';",
        "  directory?: string | '';",
        "  file?: string | '';",
        "  promptOverwrite?: boolean | true;",
        "  pickFolders?: boolean | false;",
        "  disableDirectoryChange?: boolean | false;",
        "  pathMustExist?: boolean | false;",
        "  fileMustExist?: boolean | false;",
        "  showHidden?: boolean | false;",
        "  hideReadOnly?: boolean | false;",
        "  multiSelect?: boolean | true;",
        "  addToRecent?: boolean | true;",
        "  filter?: string[] | ['Text files (*.txt)|*.TXT', 'All files(*.*)|*.*' ];",
        "  selectFilter?: string | '';"}},
      {"Margins",
       {"declare interface MarginsIntf {", "  left?: number | string | 0;", "  top?: number | string | 0;",
        "  right?: number | string | 0;", "  bottom?: number | string | 0;"}},
      {"Font",
       {"declare interface FontIntf {", "  name?: string;", "  size?: number;",
        "  style?: FontStyle | FontStyleIntf;"}},
  };
  return kInterfaces;
}

// Puts a CR before each LF and copies the rest unchanged. The input must use bare "\n": text that
// already had CR LF would come out as CR CR LF.
std::string WithCrLf(std::string_view text) {
  std::string out;
  // Leaves room for one line break in 16 characters, so 1600 characters reserve 1700. It is only
  // an estimate; text with shorter lines makes the string grow as usual.
  out.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace

// Decides by the template's name alone and adds at most one text per call; a class found in
// neither table leaves the buffer as it was. Call it after the class's chain has run, since the
// generated interface is made from the properties present at that moment. A second call for the
// same listed class would add its interface a second time.
void TDeclarationBuffer::AfterChain(const TClassTemplate& tmpl) {
  const std::string& name = tmpl.Name();
  // This assigns where the other branches append, so whatever was gathered before is dropped.
  // "__path" therefore has to be handled ahead of the classes in the tables, or their interfaces
  // would be missing from the file.
  if (name == "__path") {
    _text = WithCrLf(kFixedDeclarations);
    return;
  }
  for (const TGeneratedInterface& generated : GeneratedInterfaces()) {
    if (name != generated.className) continue;
    _text += tmpl.GenerateInterfaceDeclaration(generated.exclude, generated.additional, generated.omit,
                                               generated.includeReadOnly, false, true);
    // One more line end after the generated interface separates it from the next text, as
    // GeneratedInterface also does.
    _text += "\r\n";
    return;
  }
  for (const TFixedInterface& fixed : FixedInterfaces()) {
    if (name != fixed.afterClass) continue;
    // For Grouping this gives the header and one member, each ended by CR LF; the step after it
    // adds the brace, its line end and an empty line.
    for (const std::string& line : fixed.lines) _text += line + "\r\n";
    _text += "}\r\n\r\n";
    return;
  }
}

// Expects the finished buffer, with the opening part and the interfaces already in it, and an
// engine whose classes have their members; what is added later to either does not reach the file
// until the next call.
void WriteDeclarationFile(const std::string& cacheRootDir, const std::string& buffer, const Tv8Engine& engine,
                          int waitLimitMs) {
  // Works on a copy, so the caller's buffer stays free of the class declarations and a repeated
  // call does not double them.
  std::string text = buffer;
  // The declarations follow the order in which the engine lists its classes, each followed by one
  // more CR LF.
  for (const RefPtr<TClassTemplate>& tmpl : engine.Classes())
    text += tmpl->GenerateTypeDeclaration(false, true) + "\r\n";
  // One write: a reader never meets the fixed part without the classes.
  TFileHelper::WriteAllTextEx(TypesFilePath(cacheRootDir), text, true, false, waitLimitMs);
}

}  // namespace velmoran
