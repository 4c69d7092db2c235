declare class DocumentFile {
  constructor( filePath: string );
  readonly id: string;
  readonly archiveId: string;
  name: string;
  shortName: string;
  ext: string;
  readonly nameWithoutExtension: string;
  readonly shortNameWithoutExtension: string;
  readonly hash: string;
  readonly lastSignedHash: string;
  readonly path: string;
  readonly icon: string;
  readonly versionMajor: number;
  readonly versionMinor: number;
  readonly versionBuild: number;
  readonly isFolder: boolean;
  readonly isLink: boolean;
  readonly isReadOnly: boolean;
  readonly isCheckedOut: boolean;
  readonly isCheckedOutByMe: boolean;
  readonly isCheckedOutNOTByMe: boolean;
  readonly isNew: boolean;
  readonly isModified: boolean;
  /*isModifiedLocally => isModified + checks for files changes regardless of whether they are checked out or not*/  isModifiedLocally: boolean;
  /*isChanged => isNew or isModified*/  readonly isChanged: boolean;
  /*isChangedLocally => isNew or isModified + checks for files changes regardless of whether they are checked out or not*/  readonly isChangedLocally: boolean;
  readonly isSigned: boolean;
  isCompressed: boolean;
  isEncrypted: boolean;
  isLatestVersion: boolean;
  readonly size: number;
  readonly lastWriteTime: Date;
  readonly signTime: Date;
  readonly canSign: boolean;
  readonly files: DocumentFiles;
  readonly document: __Record;
  /*container => parent folder or document itself*/  readonly container: any /* DocumentFile | __Record*/;
  readonly versions: DocumentFiles;
  readonly commands: Command[];
  delete(): void;
  retrieve(): void;
  replace( filePath: string ): void;
  signAsync( certificate: any ): Promise<void>;
  convert( toFormat: string, outputPath: string ): void;
  revertoToThis(): void;
  static readonly folderSeparator: string;
}

