declare class __record {
  readonly masterRecord: __Record;
  readonly hasDetails: boolean;
  readonly rights: __recordRight[];
  readonly availableRights: Right[];
  readonly maximumRight: string[];
  readonly notes: Notes;
  readonly canFinalize: boolean;
  readonly isFinalized: boolean;
  readonly isCheckedOut: boolean;
  readonly isCheckedOutByMe: boolean;
  readonly isCheckedOutNOTByMe: boolean;
  readonly canCheckOut: boolean;
  readonly canCheckUndoOut: boolean;
  readonly canCheckIn: boolean;
  readonly versionDate: Date;
  readonly versionMajor: number;
  readonly versionMinor: number;
  readonly versions: __Records;
  readonly files: DocumentFiles;
  save(): void;
  grantRights( grantee: Grantee, allow: string[], deny: string[] ): void;
  revokeRights( grantee: Grantee ): void;
  checkOut(): void;
  undoCheckOut(): void;
  checkIn( comment?: string, versionMajor?: number | -1, versionMinor?: number | -1 ): void;
  finalize(): void;
  pack( versions: __Record[] ): void;
  revertoToThis(): void;
}

