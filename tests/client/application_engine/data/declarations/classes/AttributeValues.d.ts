declare class AttributeValues {
  constructor( values: AttributeValueArray | any[] );
  [Symbol.iterator](): Iterator<AttributeValue>;
  [index: number]: AttributeValue;
  append( attributeValue: AttributeValue ): AttributeValue;
  delete( value: any ): void;
  get( value: any ): AttributeValue;
  clear(): void;
  readonly length: number;
}

