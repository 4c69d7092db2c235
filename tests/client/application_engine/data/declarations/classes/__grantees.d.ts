declare class __grantees extends __records {
  [index: number]: __grantee;
  add( nameOrGrantee: string | Grantee, label?: string ): Grantee;
  [Symbol.iterator](): Iterator<__grantee>;
  readonly length: number;
  append( record: __grantee ): __grantee;
  insert( index: number, record: __grantee ): __grantee;
  delete( index: number ): void;
  sort( compareFunc: (r1: __grantee, r2: __grantee)=> number ): __grantees;
  topologicalSort( getDependenciesFunc: (r: __grantee)=> __grantee[] ): __grantees;
  push( r: __grantee | __grantee[] | __grantees ): number;
  filter( f: (currentValue: __grantee, index: number, arr: __grantees)=> boolean ): __grantees;
  map( f: (element: __grantee)=>any ): any[];
  find( f: (currentValue: __grantee, index: number, arr: __grantees)=> boolean ): __grantee;
  ids(): string[];
  findIndex( f: (currentValue: __grantee, index: number, arr:__grantees)=> boolean ): number;
  every( f: (currentValue: __grantee, index: number, arr: __grantees)=> boolean ): boolean;
  some( f: (currentValue: __grantee, index: number, arr: __grantees)=> boolean ): boolean;
  forEach( f: (currentValue: __grantee, index: number, arr: __grantees)=> any ): void;
  includes( element: __grantee, start?: number | 0 ): boolean;
  indexOf( element: __grantee, start?: number | 0 ): number;
  lastIndexOf( element: __grantee, start?: number | 0 ): number;
  reduce( f: (total: any, currentValue: any, currentIndex: number, arr: __grantees)=> any, initialValue: any ): any;
  reduceRight( f: (total: any, currentValue: any, currentIndex: number, arr: __grantees)=> any, initialValue: any ): any;
  shift(): __grantee;
  pop(): __grantee;
  first(): __grantee;
  last(): __grantee;
  concat( ...arrays: any[] ): __grantees;
  slice( start: number, end: number ): __grantees;
  splice( index: number, howmany: number, ...records: any[] ): __grantees;
}

