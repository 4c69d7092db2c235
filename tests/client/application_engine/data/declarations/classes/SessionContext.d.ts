declare class SessionContext {
}

