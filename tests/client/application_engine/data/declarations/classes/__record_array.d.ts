declare class __record_array {
  constructor(size: number);
  [Symbol.iterator](): Iterator<__Record>;
  [index: number]: __Record;
  append( record: __Record ): __Record;
  delete( index: number ): void;
  remove( record: __Record ): void;
  clear(): void;
  readonly length: number;
}

