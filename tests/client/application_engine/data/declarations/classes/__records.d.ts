declare class __records {
  readonly masterRecord: __Record;
  [index: number]: __record;
  copyFrom( source: __Records ): void;
  clear(): void;
  checkRight( right: string ): boolean;
  [Symbol.iterator](): Iterator<__record>;
  readonly length: number;
  append( record: __record ): __record;
  insert( index: number, record: __record ): __record;
  delete( index: number ): void;
  sort( compareFunc: (r1: __record, r2: __record)=> number ): __records;
  topologicalSort( getDependenciesFunc: (r: __record)=> __record[] ): __records;
  push( r: __record | __record[] | __records ): number;
  filter( f: (currentValue: __record, index: number, arr: __records)=> boolean ): __records;
  map( f: (element: __record)=>any ): any[];
  find( f: (currentValue: __record, index: number, arr: __records)=> boolean ): __record;
  ids(): string[];
  findIndex( f: (currentValue: __record, index: number, arr:__records)=> boolean ): number;
  every( f: (currentValue: __record, index: number, arr: __records)=> boolean ): boolean;
  some( f: (currentValue: __record, index: number, arr: __records)=> boolean ): boolean;
  forEach( f: (currentValue: __record, index: number, arr: __records)=> any ): void;
  includes( element: __record, start?: number | 0 ): boolean;
  indexOf( element: __record, start?: number | 0 ): number;
  lastIndexOf( element: __record, start?: number | 0 ): number;
  reduce( f: (total: any, currentValue: any, currentIndex: number, arr: __records)=> any, initialValue: any ): any;
  reduceRight( f: (total: any, currentValue: any, currentIndex: number, arr: __records)=> any, initialValue: any ): any;
  shift(): __record;
  pop(): __record;
  first(): __record;
  last(): __record;
  concat( ...arrays: any[] ): __records;
  slice( start: number, end: number ): __records;
  splice( index: number, howmany: number, ...records: any[] ): __records;
}

