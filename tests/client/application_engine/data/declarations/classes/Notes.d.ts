declare class Notes {
  [Symbol.iterator](): Iterator<Note>;
  [index: number]: Note;
  add(text: string): Note;
  readonly length: number;
}

