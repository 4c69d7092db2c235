declare class Storages {
  [index: number]: Storage;
  [Symbol.iterator](): Iterator<Storage>;
  readonly length: number;
  add(): Storage;
  append( record: Storage ): Storage;
  insert( index: number, record: Storage ): Storage;
  delete( index: number ): void;
  sort( compareFunc: (r1: Storage, r2: Storage)=> number ): Storages;
  topologicalSort( getDependenciesFunc: (r: Storage)=> Storage[] ): Storages;
  push( r: Storage | Storage[] | Storages ): number;
  filter( f: (currentValue: Storage, index: number, arr: Storages)=> boolean ): Storages;
  map( f: (element: Storage)=>any ): any[];
  find( f: (currentValue: Storage, index: number, arr: Storages)=> boolean ): Storage;
  ids(): string[];
  findIndex( f: (currentValue: Storage, index: number, arr:Storages)=> boolean ): number;
  every( f: (currentValue: Storage, index: number, arr: Storages)=> boolean ): boolean;
  some( f: (currentValue: Storage, index: number, arr: Storages)=> boolean ): boolean;
  forEach( f: (currentValue: Storage, index: number, arr: Storages)=> any ): void;
  includes( element: Storage, start?: number | 0 ): boolean;
  indexOf( element: Storage, start?: number | 0 ): number;
  lastIndexOf( element: Storage, start?: number | 0 ): number;
  reduce( f: (total: any, currentValue: any, currentIndex: number, arr: Storages)=> any, initialValue: any ): any;
  reduceRight( f: (total: any, currentValue: any, currentIndex: number, arr: Storages)=> any, initialValue: any ): any;
  shift(): Storage;
  pop(): Storage;
  first(): Storage;
  last(): Storage;
  concat( ...arrays: any[] ): Storages;
  slice( start: number, end: number ): Storages;
  splice( index: number, howmany: number, ...records: any[] ): Storages;
}

