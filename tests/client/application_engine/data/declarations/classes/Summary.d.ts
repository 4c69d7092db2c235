declare class Summary {
}

