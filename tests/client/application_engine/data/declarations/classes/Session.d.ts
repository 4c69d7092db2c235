declare class Session {
  constructor( system: string, user: string, password: string );
  readonly isValid: boolean;
}

