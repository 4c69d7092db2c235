declare class __record {
  readonly masterRecord: __Record;
  readonly hasDetails: boolean;
  readonly rights: __recordRight[];
  readonly availableRights: Right[];
  readonly maximumRight: string[];
  readonly notes: Notes;
  readonly files: DocumentFiles;
  save(): void;
  grantRights( grantee: Grantee, allow: string[], deny: string[] ): void;
  revokeRights( grantee: Grantee ): void;
}

