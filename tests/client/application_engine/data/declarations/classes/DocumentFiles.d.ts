declare class DocumentFiles {
  add( fileOrFilePath: string | DocumentFile ): DocumentFile;
}

