declare class __recordRight {
  readonly grantee: Grantee;
  readonly allowed: string[];
  readonly denied: string[];
}

