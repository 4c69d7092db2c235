// Stand-ins for the declarations that generated data-class declarations refer to: the
// native record, collection, class and field classes, the start-up script's derived
// classes, the query class and the enumerations of the base script.
declare class __class {
  constructor( dcDBName: string, dcJSname: string, dcAlias?: string, parent?: __class );
  readonly classDatabaseName: string;
}
declare class __Class extends __class {}
declare class __field {
  constructor( dataClass: __class, fieldIndex: number, fieldSource: string, fieldName: string, fieldJSname: string, parent?: __field );
  readonly fieldIndex: number;
  as(alias: string): __field;
}
declare class __Field extends __field {
  as(alias: string): __Field;
}
declare class __record {}
declare class __Record extends __record {
  static readonly dataClass: __Class;
}
declare class __records {
  readonly length: number;
}
declare class __Records extends __records {}
declare class __App extends __Record {}
declare class __Apps extends __Records {}
declare class __Grantee extends __Record {}
declare class __Grantees extends __Records {}
declare class __log extends __record {}
declare class __logs extends __records {}
declare class __Query<T> {
  select( ...fields: (string|__field)[] ): T;
}
declare class WhereOperator extends Number {
  static readonly Equal: number;
}
declare class SortOrder extends String {
  static readonly Asc: string;
  static readonly Desc: string;
}
declare class OCRTemplates {}
declare type AppArguments = { [key: string]: any };
