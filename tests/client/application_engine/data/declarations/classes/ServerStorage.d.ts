declare class ServerStorage {
}

