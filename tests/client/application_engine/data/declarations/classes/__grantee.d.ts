declare class __grantee extends __record {
  static readonly everyone: Grantee;
  static readonly dev: Grantee;
  static readonly admin: Grantee;
  readonly isGroup: boolean;
  readonly isRoot: boolean;
  readonly isAdministrator: boolean;
  readonly isDeveloper: boolean;
  readonly members: Grantees;
  readonly memberOf: Grantees;
  isMemberOf( group: string | Grantee ): boolean;
  resetPassword(newPassword: string): void;
}

