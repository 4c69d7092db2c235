declare class DocumentFiles {
  [Symbol.iterator](): Iterator<DocumentFile>;
  add( fileOrFilePath: string | DocumentFile ): DocumentFile;
  readonly length: number;
}

