declare class Notes {
  [Symbol.iterator](): Iterator<Note>;
  add(text: string): Note;
  readonly length: number;
}

