declare class __record {
  readonly rights: __recordRight[];
  readonly availableRights: Right[];
  readonly maximumRight: string[];
  readonly notes: Notes;
  grantRights( grantee: Grantee, allow: string[], deny: string[] ): void;
  revokeRights( grantee: Grantee ): void;
}

