declare class SessionContext {
  constructor(session: Session);
  close(): void;
}

