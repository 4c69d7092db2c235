declare class Zip {
  constructor( zipPathOrFile: string | DocumentFile, password?: string | '' );
  readonly fileNames: string[];
  static extractAll( zipPathOrFile: string | DocumentFile, targetPathOrFile: string | DocumentFile ): void;
  static extractAllAsync( zipPathOrFile: string | DocumentFile, targetPathOrFile: string | DocumentFile ): Promise<void>;
  static zipDir( sourcePathOrFileOrDir: string | DocumentFile, zipPathOrFile: string | DocumentFile ): void;
  static zipDirAsync( sourcePathOrFileOrDir: string | DocumentFile, zipPathOrFile: string | DocumentFile ): Promise<void>;
  open( write?: boolean | false ): void;
  close(): void;
  add( fileName: string, pathDataOrFile: string | DocumentFile ): void;
  addAsync( fileName: string, pathDataOrFile: string | DocumentFile ): Promise<void>;
  extract( fileName: string, targetPathOrFile?: string | DocumentFile | undefined ): void;
  extractAsync( fileName: string, targetPathOrFile?: string | DocumentFile | undefined ): Promise<void>;
  deflate( buffer: Uint8Array ): Uint8Array;
  deflateAsync( buffer: Uint8Array ): Promise<Uint8Array>;
  inflate( buffer: Uint8Array ): Uint8Array;
  inflateAsync( buffer: Uint8Array ): Promise<Uint8Array>;
}

