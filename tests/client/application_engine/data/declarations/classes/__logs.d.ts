declare class __logs extends __records {
  [index: number]: __log;
  [Symbol.iterator](): Iterator<__log>;
  readonly length: number;
  append( record: __log ): __log;
  insert( index: number, record: __log ): __log;
  delete( index: number ): void;
  sort( compareFunc: (r1: __log, r2: __log)=> number ): __logs;
  topologicalSort( getDependenciesFunc: (r: __log)=> __log[] ): __logs;
  push( r: __log | __log[] | __logs ): number;
  filter( f: (currentValue: __log, index: number, arr: __logs)=> boolean ): __logs;
  map( f: (element: __log)=>any ): any[];
  find( f: (currentValue: __log, index: number, arr: __logs)=> boolean ): __log;
  ids(): string[];
  findIndex( f: (currentValue: __log, index: number, arr:__logs)=> boolean ): number;
  every( f: (currentValue: __log, index: number, arr: __logs)=> boolean ): boolean;
  some( f: (currentValue: __log, index: number, arr: __logs)=> boolean ): boolean;
  forEach( f: (currentValue: __log, index: number, arr: __logs)=> any ): void;
  includes( element: __log, start?: number | 0 ): boolean;
  indexOf( element: __log, start?: number | 0 ): number;
  lastIndexOf( element: __log, start?: number | 0 ): number;
  reduce( f: (total: any, currentValue: any, currentIndex: number, arr: __logs)=> any, initialValue: any ): any;
  reduceRight( f: (total: any, currentValue: any, currentIndex: number, arr: __logs)=> any, initialValue: any ): any;
  shift(): __log;
  pop(): __log;
  first(): __log;
  last(): __log;
  concat( ...arrays: any[] ): __logs;
  slice( start: number, end: number ): __logs;
  splice( index: number, howmany: number, ...records: any[] ): __logs;
}

