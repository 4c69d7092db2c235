declare class FileStorage {
}

