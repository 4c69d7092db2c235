declare class Generator {
}

