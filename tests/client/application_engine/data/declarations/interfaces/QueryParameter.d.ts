declare interface QueryParameterIntf {
  name?: string | __field | __class;
  operator?: WhereOperator;            
  value?: any;
  values?: AttributeValueArray | any[] | ((p: QueryParameter)=> (AttributeValueArray | any[]))
}

