declare class __file {
  constructor( bytes: any, name: string, options?: FileOptions );
  readonly name: string;
  readonly path: string;
  readonly size: number;
  static rename( from: string, to: string ): void;
  static move( from: string, to: string ): void;
  static moveAsync( from: string, to: string ): Promise<void>;
  static copy( from: string, to: string ): void;
  static copyAsync( from: string, to: string ): Promise<void>;
  static delete( path: string ): void;
  static deleteAsync( path: string ): Promise<void>;
  static exists( path: string ): boolean;
  static size( path: string ): number;
  static read( path: string, options?: FileOptions ): Uint8Array;
  static readAsync( path: string, options?: FileOptions ): Promise<Uint8Array>;
  static readText( path: string, options?: FileOptions ): string;
  static readTextAsync( path: string, options?: FileOptions ): Promise<string>;
  static write( path: string, data: any, options?: FileOptions ): void;
  static writeAsync( path: string, data: any, options?: FileOptions ): Promise<void>;
  read( position?: number | 0, length?: number | 0 /*all*/ ): Uint8Array;
  readAsync( position?: number | 0, length?: number | 0 /*all*/ ): Promise<Uint8Array>;
  readText( position?: number | 0, length?: number | 0 /*all*/ ): string ;
  readTextAsync( position?: number | 0, length?: number | 0 /*all*/ ): Promise<string> ;
  readLine( position?: number | 0 ): string;
  write( data: any, position?: number | 0, length?: number | 0 /*all*/  ): void ;
  writeAsync( data: any, position?: number | 0, length?: number | 0 /*all*/  ): Promise<void> ;
  writeLine( data: any, position?: number | 0 /*all*/  ): void ;
  close(): void;
}

