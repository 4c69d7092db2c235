declare class Note {
}

