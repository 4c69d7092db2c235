declare class Sorting {
  constructor( field: string|__field, sort?: SortingOrder  );
  readonly field: string;
  readonly sorting: SortingOrder;
}

