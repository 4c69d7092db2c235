declare class DocumentFiles {
  [Symbol.iterator](): Iterator<DocumentFile>;
  readonly length: number;
  add( fileOrFilePath: string | DocumentFile ): DocumentFile;
}

