declare class DocumentFile {
  readonly id: string;
  readonly name: string;
  readonly path: string;
  readonly isFolder: boolean;
  isLatestVersion: boolean;
  readonly versionMajor: number;
  readonly versionMinor: number;
  readonly versions: DocumentFiles;
  retrieve(): void;
  revertoToThis(): void;
}

