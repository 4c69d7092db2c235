declare class Note {
  readonly creator: Grantee;
  readonly text: string;
  readonly remarkDate: Date;
  save(): void;
  delete(): void;
}

