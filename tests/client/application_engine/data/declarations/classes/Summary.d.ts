declare class Summary {
  constructor( field: string | __field, kind?: SummaryKind, pos?: SummaryPosition, format?: string | '' );
  readonly field: string;
  readonly kind: SummaryKind;
  readonly position: number;
  readonly format: string;
}

