declare class Storage {
}

