declare class DocumentFiles {
}

