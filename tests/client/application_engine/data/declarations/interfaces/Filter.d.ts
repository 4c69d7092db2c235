declare interface FilterIntf {
  field?: string | __field | __class;
  operator?: WhereOperator;
  value?: any;
}

