declare class AttributeSheet extends Attribute {
  constructor( dict: AttributeSheetIntf, sheetPages?: Attributes | AttributeArray );
  get pages(): Attributes;
  readonly activePage: Attribute;
  activePageIndex: number;
  gridLines: boolean;
  set pages(m: Attributes | AttributeArray);
}

