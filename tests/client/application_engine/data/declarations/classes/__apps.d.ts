declare class __apps extends __records {
  [index: number]: App;
  [Symbol.iterator](): Iterator<App>;
  readonly length: number;
  add(): App;
  append( record: App ): App;
  insert( index: number, record: App ): App;
  delete( index: number ): void;
  sort( compareFunc: (r1: App, r2: App)=> number ): Apps;
  topologicalSort( getDependenciesFunc: (r: App)=> App[] ): Apps;
  push( r: App | App[] | Apps ): number;
  filter( f: (currentValue: App, index: number, arr: Apps)=> boolean ): Apps;
  map( f: (element: App)=>any ): any[];
  find( f: (currentValue: App, index: number, arr: Apps)=> boolean ): App;
  ids(): string[];
  findIndex( f: (currentValue: App, index: number, arr:Apps)=> boolean ): number;
  every( f: (currentValue: App, index: number, arr: Apps)=> boolean ): boolean;
  some( f: (currentValue: App, index: number, arr: Apps)=> boolean ): boolean;
  forEach( f: (currentValue: App, index: number, arr: Apps)=> any ): void;
  includes( element: App, start?: number | 0 ): boolean;
  indexOf( element: App, start?: number | 0 ): number;
  lastIndexOf( element: App, start?: number | 0 ): number;
  reduce( f: (total: any, currentValue: any, currentIndex: number, arr: Apps)=> any, initialValue: any ): any;
  reduceRight( f: (total: any, currentValue: any, currentIndex: number, arr: Apps)=> any, initialValue: any ): any;
  shift(): App;
  pop(): App;
  first(): App;
  last(): App;
  concat( ...arrays: any[] ): Apps;
  slice( start: number, end: number ): Apps;
  splice( index: number, howmany: number, ...records: any[] ): Apps;
}

