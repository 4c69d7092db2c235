#include "client/script_api/registry/declaration_file.h"

#include <string_view>

#include "client/binding/templates/class_template.h"
#include "client/binding/engine/v8_engine.h"
#include "client/script_api/chain/script_class_row.h"
#include "client/session/session_types_file.h"

namespace velmoran {

namespace {

// The chain after which the buffer starts anew with the fixed declarations.
constexpr std::string_view kFixedDeclarationsAfter = "__path";

// The declarations every developer file begins with: the language library they build on (the
// scripts run in an embedded Node.js, where no browser library applies: its "Storage",
// "localStorage" and dialog functions would clash with the script interface's own), the
// schema that `__class.schema` answers (its JSON form, read as it comes), the attribute
// lists, the view and file options, the event classes of attributes, views and applications,
// and the list of OCR templates that data classes and document classes name (declared as
// small as it can be: no member of it is typed). Written with "\n" here; the file has CR LF.
constexpr std::string_view kFixedDeclarations = R"(/// <reference no-default-lib="true"/>
/// <reference lib="es2020" />
declare class Schema {
  readonly [key: string]: any;
}

declare type AttributeArray = Array<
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

declare class OCRTemplates {}

)";

std::string WithCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace

void TDeclarationBuffer::AfterChain(const TScriptClassRow& row, const TClassTemplate& tmpl) {
  if (tmpl.Name() == kFixedDeclarationsAfter) _text = WithCrLf(kFixedDeclarations);
  if (row.declare) _text += row.declare(tmpl);
}

void WriteDeclarationFile(const std::string& cacheRootDir, const std::string& buffer, const Tv8Engine& engine,
                          int waitLimitMs) {
  std::string text = buffer;
  for (const RefPtr<TClassTemplate>& tmpl : engine.Classes())
    text += tmpl->GenerateTypeDeclaration(false, true) + "\r\n";
  // One write: a reader never meets the fixed part without the classes.
  TFileHelper::WriteAllTextEx(TypesFilePath(cacheRootDir), text, true, false, waitLimitMs);
}

}  // namespace velmoran
