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

declare interface AttributeValueIntf {
}

declare interface DesignPropertyValueIntf extends AttributeValueIntf {
}

declare interface AttributeIntf {
  margins?: Margins | MarginsIntf | number | string;
  value?: any | ( (a: any /*Attribute | __record*/) => any );
  values?: AttributeValueArray | any[] | ( (a: any /*Attribute | __record*/)=> (AttributeValueArray | any[]));
  attributes?: Attributes | AttributeArray;
  subattributes?: Attributes | AttributeArray | ( (a: any /*Attribute | __record*/)=> (Attributes | AttributeArray) );
  visible?: boolean | ( (a: any /*Attribute | __record*/)=> boolean );
  readOnly?: boolean | ( (a: any /*Attribute | __record*/) => boolean );
  enabled?: boolean | ( (a: any /*Attribute | __record*/) => boolean );
  background?: string | ( (a: any /*Attribute | __record*/) => string );
  foreground?: string | ( (a: any /*Attribute | __record*/) => string );
  font?: Font | FontIntf;
  lookupButtons?: boolean | ((record: any, field: string, button: string)=> boolean);
  click?: (e: AttributeMouseEvent)=> any;
  dblClick?: (e: AttributeMouseEvent)=> any;
  doubleClick?: (e: AttributeMouseEvent)=> any;
  buttonClick?: (e: AttributeMouseEvent)=> any;
  keyDown?: (e: AttributeKeyEvent)=> any;
  change?: (attr: any, value: any)=>any;
  commands?: (AttributeCommand | AttributeCommandIntf)[];
  parent?: Attribute;
  kind?: AttributeKind;
}

declare interface AttributePanelIntf extends Omit<AttributeIntf, 'kind' | 'label' | 'labelWidth' | 'labelAlignment' | 'labelSuffix' | 'labelStyled' | 'value' | 'getValue' | 'setValue' | 'oldValue' | 'defaultValue' | 'values' | 'getValues' | 'readOnly' | 'getReadOnly' | 'formatDisplay' | 'formatEdit' | 'editorUnderline'> {
  attributes?: Attributes | AttributeArray;
  options?: ViewOptions;
}

declare interface AttributeHorizontalSplitIntf extends Omit<AttributeIntf, 'kind' | 'label' | 'labelWidth' | 'labelAlignment' | 'labelSuffix' | 'labelStyled' | 'value' | 'getValue' | 'setValue' | 'oldValue' | 'defaultValue' | 'values' | 'getValues' | 'readOnly' | 'getReadOnly' | 'formatDisplay' | 'formatEdit' | 'editorUnderline'> {
  attributes?: Attributes | AttributeArray;
  options?: ViewOptions;
}

declare interface AttributeSheetIntf extends Omit<AttributeIntf, 'kind' | 'attributes' | 'label' | 'labelWidth' | 'labelAlignment' | 'labelSuffix' | 'labelStyled' | 'value' | 'getValue' | 'setValue' | 'oldValue' | 'defaultValue' | 'values' | 'getValues' | 'readOnly' | 'getReadOnly' | 'formatDisplay' | 'formatEdit' | 'editorUnderline'> {
  pages?: Attributes | AttributeArray;
  options?: ViewOptions;
}

declare interface AttributeSpaceIntf extends Omit<AttributeIntf, 'kind' | 'attributes' | 'label' | 'labelWidth' | 'labelAlignment' | 'labelSuffix' | 'labelStyled' | 'value' | 'getValue' | 'setValue' | 'oldValue' | 'defaultValue' | 'values' | 'getValues' | 'readOnly' | 'getReadOnly' | 'formatDisplay' | 'formatEdit' | 'editorUnderline'> {
}

declare interface AttributeButtonIntf extends Omit<AttributeIntf, 'kind' | 'attributes' | 'expanded' | 'label' | 'labelWidth' | 'labelAlignment' | 'labelSuffix' | 'labelStyled' | 'value' | 'getValue' | 'setValue' | 'oldValue' | 'defaultValue' | 'values' | 'getValues' | 'readOnly' | 'getReadOnly' | 'formatDisplay' | 'formatEdit' | 'editorUnderline'> {
}

declare interface AttributeImageIntf extends Omit<AttributeIntf, 'kind' | 'attributes' | 'expanded' | 'label' | 'labelWidth' | 'labelAlignment' | 'labelSuffix' | 'labelStyled' | 'value' | 'getValue' | 'setValue' | 'oldValue' | 'defaultValue' | 'values' | 'getValues' | 'readOnly' | 'getReadOnly' | 'formatDisplay' | 'formatEdit' | 'editorUnderline'> {
}

declare interface AttributeCommandIntf {
  enabled?: boolean | ((a: any /*Attribute | __record*/)=>boolean);
}

declare interface ParameterIntf {
}

declare interface QueryParameterIntf {
  name?: string | __field | __class;
  operator?: WhereOperator;            
  value?: any;
  values?: AttributeValueArray | any[] | ((p: QueryParameter)=> (AttributeValueArray | any[]))
}

declare interface SortingIntf {
  field?: string | __field | __class;
  sorting?: SortingOrder;
}

declare interface GroupingIntf {
  field?: string | __field | __class;
}

declare interface SummaryIntf {
  field?: string | __field | __class;
  kind?: SummaryKind;
  position?: number;
  format?: string;
}

declare interface FilterIntf {
  field?: string | __field | __class;
  operator?: WhereOperator;
  value?: any;
}

declare interface CommandIntf {
  group?: string;
  label?: string | (()=>string);
  shortcut?: string;
  icon?: string;
  visible?: boolean | (()=>boolean);
  enabled?: boolean | (()=>boolean);
  checked?: boolean | (()=>boolean);
}

declare interface BrowseOptions {
  open?: boolean | true;
  save?: boolean | false;
  title?: string | '';
  directory?: string | '';
  file?: string | '';
  promptOverwrite?: boolean | true;
  pickFolders?: boolean | false;
  disableDirectoryChange?: boolean | false;
  pathMustExist?: boolean | false;
  fileMustExist?: boolean | false;
  showHidden?: boolean | false;
  hideReadOnly?: boolean | false;
  multiSelect?: boolean | true;
  addToRecent?: boolean | true;
  filter?: string[] | ['Text files (*.txt)|*.TXT', 'All files(*.*)|*.*' ];
  selectFilter?: string | '';
}

declare interface MarginsIntf {
  left?: number | string | 0;
  top?: number | string | 0;
  right?: number | string | 0;
  bottom?: number | string | 0;
}

declare interface FontIntf {
  name?: string;
  size?: number;
  style?: FontStyle | FontStyleIntf;
}

declare interface FontStyleIntf {
}

declare class Velmoran {
  static readonly rootDir: string;
  static logInfo(text: any, clickHandler?: ()=>any): void;
  static logWarning(text: any, clickHandler?: ()=>any): void;
  static logError(text: any, clickHandler?: ()=>any): void;
  static openAI(model: string, messages: any[]): any;
}

declare class Session {
}

declare class SessionContext {
}

declare class __grantee extends __record {
}

declare class __grantees extends __records {
}

declare class Note {
}

declare class Notes {
}

declare class __class {
  constructor( dcDBName: string, dcJSname: string, dcAlias: string, parentClass?: __class  );
  readonly className: string;
  readonly classDatabaseName: string;
  readonly classAlias: string;
  readonly classParent: __class;
  readonly all: __field;
}

declare class __field {
  constructor( dataClass: __class, fieldIndex: number, fieldSource: string, fieldName: string, fieldJSname: string, parent?: __field );
  readonly dataClass: __class;
  readonly fieldName: string;
  readonly fieldDatabaseName: string;
  readonly fieldIndex: number;
  readonly fieldSource: string;
  readonly fieldParent: __field;
}

declare class __record_row {
}

declare class __record_data {
}

declare class __record {
}

declare class __records {
}

declare class __record_array {
}

declare class __record_field {
}

declare class __log extends __record {
}

declare class __logs extends __records {
}

declare class AttributeValue {
}

declare class DesignPropertyValue extends AttributeValue {
}

declare class AttributeValues {
}

declare class Attribute {
}

declare class AttributePanel extends Attribute {
}

declare class AttributeHorizontalSplit extends Attribute {
}

declare class AttributeSheet extends Attribute {
}

declare class AttributeSpace extends Attribute {
}

declare class AttributeButton extends Attribute {
}

declare class AttributeImage extends Attribute {
}

declare class Attributes {
}

declare class AttributeCommand {
}

declare class DocumentFile {
}

declare class DocumentFiles {
}

declare class TransactionScope {
}

declare class __query {
}

declare class QueryParameter {
}

declare class Parameter {
}

declare class Sorting {
}

declare class Grouping {
}

declare class Summary {
}

declare class Filter {
}

declare class __app extends __record {
  readonly id: string;
  readonly createdOn: Date;
  readonly modifiedOn: Date;
  name: string;
  readonly className: string;
  label: string;
  icon: string;
  get base(): App;
  readonly children: Apps;
  readonly path: string;
  resetServerAppRunners(): any;
  newInstance(args: AppArguments, pauseDebuger?: boolean | false ): App;
  newInstanceAsync( args: AppArguments, pauseDebuger?: boolean | false ): Promise<App>;
  event( name: string, handler: ()=>any ): any ;
  activate( handler: (e: AppEvent)=> any ): any;
  close( handler: (e: AppCloseEvent)=> any ): any;
  click( handler: (e: AppMouseEvent)=> any ): any;
  dblClick( handler: (e: AppMouseEvent)=> any ): any;
  doubleClick( handler: (e: AppMouseEvent)=> any ): any;
  contextMenu( handler: (e: AppMouseEvent)=> any ): any;
  keyDown( handler: (e: AppKeyEvent)=> any ): any;
  set base(b: App | string);
  activate(): void;
  close(): Promise<any>;
  click(): void;
  dblClick(): void;
  doubleClick(): void;
}

declare class __apps extends __records {
  [Symbol.iterator](): Iterator<App>;
  readonly length: number;
  add(): App;
  append( record: App ): App;
  insert( index: number, record: App ): App;
  delete( index: number ): void;
  sort( compareFunc: (r1: App, r2: App)=> number ): Apps;
  topologicalSort( getDependenciesFunc: (r: App)=> App[] ): Apps;
  push( r: App | App[] | Apps ): number;
  filter( f: (currentValue: App, index: number, arr: Apps)=> boolean ): Apps;
  map( f: (element: App)=>any ): any[];
  find( f: (currentValue: App, index: number, arr: Apps)=> boolean ): App;
  ids(): string[];
  findIndex( f: (currentValue: App, index: number, arr:Apps)=> boolean ): number;
  every( f: (currentValue: App, index: number, arr: Apps)=> boolean ): boolean;
  some( f: (currentValue: App, index: number, arr: Apps)=> boolean ): boolean;
  forEach( f: (currentValue: App, index: number, arr: Apps)=> any ): void;
  includes( element: App, start?: number | 0 ): boolean;
  indexOf( element: App, start?: number | 0 ): number;
  lastIndexOf( element: App, start?: number | 0 ): number;
  reduce( f: (total: any, currentValue: any, currentIndex: number, arr: Apps)=> any, initialValue: any ): any;
  reduceRight( f: (total: any, currentValue: any, currentIndex: number, arr: Apps)=> any, initialValue: any ): any;
  shift(): App;
  pop(): App;
  first(): App;
  last(): App;
  concat( ...arrays: any[] ): Apps;
  slice( start: number, end: number ): Apps;
  splice( index: number, howmany: number, ...records: any[] ): Apps;
}

declare class AppArguments {
  [x: string | number | symbol]: any;
}

declare class Command {
  constructor( dict: CommandIntf );
  group: string;
  label: string | (()=>string);
  shortcut: string;
  icon: string;
  visible: boolean | (()=>boolean);
  enabled: boolean | (()=>boolean);
  checked: boolean | (()=>boolean);
}

declare class Library {
}

declare class LibraryMethod {
}

declare class UI {
}

declare class UISession {
}

declare class UINavigation {
}

declare class UINavigationNode {
}

declare class UINavigationNodes {
}

declare class UIMainView {
}

declare class UIToolbar {
}

declare class UIMainMenu {
}

declare class UIMessages {
}

declare class UIStatus {
}

declare class View {
}

declare class TopmostView extends View {
}

declare class Margins {
}

declare class Font {
}

declare class FontStyle {
}

declare class OS {
}

declare class Environment {
}

declare class LocalStorage {
}

declare class SessionStorage {
}

declare class ServerStorage {
}

declare class __path {
}

declare class __file {
}

declare class Zip {
}

declare class Management {
}

declare class Storages {
}

declare class Storage {
}

declare class DataStorage {
}

declare class FileStorage {
}

declare class Timer {
}

declare class Generator {
}

declare class Generators {
}

declare class Right {
}

declare class __recordRight {
}

declare class ObjectLocalization {
  constructor( obj: string ) ;
  __( textId: string ): string;
}

