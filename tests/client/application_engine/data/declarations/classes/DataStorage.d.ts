declare class DataStorage {
}

