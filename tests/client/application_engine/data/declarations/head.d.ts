/// <reference no-default-lib="true"/>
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

