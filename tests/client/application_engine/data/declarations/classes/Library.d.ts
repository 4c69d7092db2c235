declare class Library {
}

