declare class DocumentFiles {
  [Symbol.iterator](): Iterator<DocumentFile>;
  readonly length: number;
}

