declare class OS {
  static readonly lastError: number;
  static readonly lastErrorMessage: string;
  static readonly printers: string[] | undefined;
  static defaultPrinter: string;
  static exec( program: string, ...args: string[] ): number;
  static execAsync( program: string, ...args: string[] ): Promise<number>;
  static createShortcut( location: string, name: string, path: string, args: string ): boolean;
  static halt(): void;
  static errorMessage( code: number ): string;
  static print( file_path: string, ...args: string[] ): boolean;
  static selectPrinter(): string;
}

