declare class __path {
  static readonly tmpdir: string;
  static readonly tempDirectory: string;
  static readonly picturesDirectory: string;
  static readonly musicDirectory: string;
  static readonly videosDirectory: string;
  static readonly documentsDirectory: string;
  static readonly downloadsDirectory: string;
  static dir(path: string): string;
  static fileName(path: string, noext?: boolean | false ): string;
  static root(path: string): string;
  static ext(path: string): string;
  static changeext(path: string, ext: string): string;
  static resolve(path: string): string;
  static join(...args: string[]): string;
  static readdir(path: string, searchPattern?: string | '*' ): string[];
  static readDir(path: string, searchPattern?: string | '*' ): string[];
  static isAbsolute(path: string): boolean;
  static isRelative(path: string): boolean;
  static isFile(path: string): boolean;
  static isDir(path: string): boolean;
  static exists(path: string): boolean;
  static chmod(path: string, attrs: FileAttribute[]): void;
  static atime( path: string ): Date;
  static mtime( path: string ): Date;
  static ctime( path: string ): Date;
  static getTmpFile( ext?: string | ".~tmp" ): string;
  static getTmpFile( ext?: string | ".~tmp" ): string;
  static getTempFile( ext?: string | ".~tmp" ): string;
  static readonly delimiter: string;
  static readonly separator: string;
}

