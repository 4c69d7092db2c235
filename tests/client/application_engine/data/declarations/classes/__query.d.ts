declare interface __Query<Ts> {
  readonly openBracket: __Query<Ts>;
  readonly closeBracket: __Query<Ts>;
  readonly not: __Query<Ts>;
  readonly and: __Query<Ts>;
  readonly andNot: __Query<Ts>;
  readonly or: __Query<Ts>;
  readonly orNot: __Query<Ts>;
  readonly parameters: QueryParameter[];
  where( field: string | __field, op: WhereOperator, value?: any, case_ins?: boolean | false ): __Query<Ts>;
  whereExists( subQuery: any /*__Query<Ts>*/ ): __Query<Ts>;
  having( field: string | __field, op: WhereOperator, value?: any, case_ins?: boolean | false ): __QueryHaving<Ts>;
  orderBy( field: string | __field, order?: SortOrder ): __Query<Ts>;
  groupBy( field: string | __field ): __Query<Ts>;
  limit( limit: number ): __Query<Ts>;
  offset( offset: number ): __Query<Ts>;
  select( ...fields: (string|__field)[] ): Ts;
  selectAsync( ...fields: (string|__field)[] ): Promise<Ts>;
  selectDistinct( ...fields: (string|__field)[] ): Ts;
  selectDistinctAsync( ...fields: (string|__field)[] ): Promise<Ts>;
  update( ...fields: (string|__field)[] ): __Query<Ts>;
  values( ...vals: any[] ): void;
  delete(): void;
  exists(): boolean;
  join( dataClass: any /*__class*/ ): __Query<Ts>;
  joinLeft( dataClass: any /*__class*/  ): __Query<Ts>;
  joinRight( dataClass: any /*__class*/  ): __Query<Ts>;
  joinFull( dataClass: any /*__class*/  ): __Query<Ts>;
  on( leftField: string|__field, rightField: string|__field ): __Query<Ts>;
  notOn( leftField: string|__field, rightField: string|__field ): __Query<Ts>;
  andOn( leftField: string|__field, rightField: string|__field ): __Query<Ts>;
  andNotOn( leftField: string|__field, rightField: string|__field ): __Query<Ts>;
  orOn( leftField: string|__field, rightField: string|__field ): __Query<Ts>;
  orNotOn( leftField: string|__field, rightField: string|__field ): __Query<Ts>;
}

