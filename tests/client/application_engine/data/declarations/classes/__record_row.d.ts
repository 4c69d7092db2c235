declare class __record_row {
  [Symbol.iterator](): Iterator<any>;
  [x: string | number | symbol]: any;
  readonly length: number;
}

