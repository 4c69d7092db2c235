declare class __field {
  constructor( dataClass: __class, fieldIndex: number, fieldSource: string, fieldName: string, fieldJSname: string, parent?: __field );
  readonly dataClass: __class;
  readonly fieldName: string;
  readonly fieldDatabaseName: string;
  readonly fieldIndex: number;
  readonly fieldSource: string;
  readonly fieldParent: __field;
}

