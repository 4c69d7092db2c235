declare class Session {
}

