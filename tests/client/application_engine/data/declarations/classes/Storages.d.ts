declare class Storages {
}

