declare class DocumentFiles {
  [index: number]: DocumentFile;
  add( fileOrFilePath: string | DocumentFile ): DocumentFile;
  link( file: DocumentFile ): DocumentFile;
  refresh( clearCache: boolean ): void;
  clear(): void;
  [Symbol.iterator](): Iterator<DocumentFile>;
  readonly length: number;
  append( record: DocumentFile ): DocumentFile;
  insert( index: number, record: DocumentFile ): DocumentFile;
  delete( index: number ): void;
  sort( compareFunc: (r1: DocumentFile, r2: DocumentFile)=> number ): DocumentFiles;
  topologicalSort( getDependenciesFunc: (r: DocumentFile)=> DocumentFile[] ): DocumentFiles;
  push( r: DocumentFile | DocumentFile[] | DocumentFiles ): number;
  filter( f: (currentValue: DocumentFile, index: number, arr: DocumentFiles)=> boolean ): DocumentFiles;
  map( f: (element: DocumentFile)=>any ): any[];
  find( f: (currentValue: DocumentFile, index: number, arr: DocumentFiles)=> boolean ): DocumentFile;
  findRecursive( f: (currentValue: DocumentFile, index: number, arr: DocumentFiles)=> boolean ): DocumentFile;
  ids(): string[];
  findIndex( f: (currentValue: DocumentFile, index: number, arr:DocumentFiles)=> boolean ): number;
  every( f: (currentValue: DocumentFile, index: number, arr: DocumentFiles)=> boolean ): boolean;
  some( f: (currentValue: DocumentFile, index: number, arr: DocumentFiles)=> boolean ): boolean;
  forEach( f: (currentValue: DocumentFile, index: number, arr: DocumentFiles)=> any ): void;
  forEachRecursive( f: (el: DocumentFile, index: number, arr: DocumentFiles)=> any ): void;
  includes( element: DocumentFile, start?: number | 0 ): boolean;
  indexOf( element: DocumentFile, start?: number | 0 ): number;
  lastIndexOf( element: DocumentFile, start?: number | 0 ): number;
  reduce( f: (total: any, currentValue: any, currentIndex: number, arr: DocumentFiles)=> any, initialValue: any ): any;
  reduceRight( f: (total: any, currentValue: any, currentIndex: number, arr: DocumentFiles)=> any, initialValue: any ): any;
  shift(): DocumentFile;
  pop(): DocumentFile;
  first(): DocumentFile;
  last(): DocumentFile;
  concat( ...arrays: any[] ): DocumentFiles;
  slice( start: number, end: number ): DocumentFiles;
  splice( index: number, howmany: number, ...records: any[] ): DocumentFiles;
}

