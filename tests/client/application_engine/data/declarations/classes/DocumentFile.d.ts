declare class DocumentFile {
}

