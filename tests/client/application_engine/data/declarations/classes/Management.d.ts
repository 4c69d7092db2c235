declare class Management {
}

