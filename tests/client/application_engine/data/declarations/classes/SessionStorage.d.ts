declare class SessionStorage {
}

