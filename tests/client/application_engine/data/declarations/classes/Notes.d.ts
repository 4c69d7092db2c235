declare class Notes {
}

