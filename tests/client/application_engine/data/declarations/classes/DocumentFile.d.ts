declare class DocumentFile {
  constructor( filePath: string );
  readonly id: string;
  readonly archiveId: string;
  name: string;
  shortName: string;
  readonly hash: string;
  readonly path: string;
  readonly icon: string;
  readonly isFolder: boolean;
  readonly isLink: boolean;
  readonly isReadOnly: boolean;
  readonly isNew: boolean;
  isCompressed: boolean;
  isEncrypted: boolean;
  isLatestVersion: boolean;
  readonly size: number;
  readonly lastWriteTime: Date;
  readonly canSign: boolean;
  readonly files: DocumentFiles;
  readonly document: __Record;
  /*container => parent folder or document itself*/  readonly container: any /* DocumentFile | __Record*/;
  readonly commands: Command[];
  retrieve(): void;
  signAsync( certificate: any ): Promise<void>;
  convert( toFormat: string, outputPath: string ): void;
  static readonly folderSeparator: string;
}

