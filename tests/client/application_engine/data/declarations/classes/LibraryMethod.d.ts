declare class LibraryMethod {
}

