declare class Grouping {
  constructor( field: string | __field );
  readonly field: string;
}

