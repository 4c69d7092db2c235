declare class QueryParameter {
  constructor(fieldOrDict: string | __field | __class | QueryParameterIntf, value?: any, values?: AttributeValueArray | (()=>AttributeValueArray));
  readonly name: string;
  readonly operator: WhereOperator;
  value: any;
}

