declare class Filter {
  constructor( fieldOrDict: string | __field | FilterIntf, operator?: WhereOperator, value?: any );
  readonly field: string;
  readonly operator: WhereOperator;
  readonly value: any;
}

