declare class LocalStorage {
}

