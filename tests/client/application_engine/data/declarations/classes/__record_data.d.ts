declare class __record_data {
  [Symbol.iterator](): Iterator<__record_row>;
  [index: number]: __record_row;
  readonly length: number;
}

