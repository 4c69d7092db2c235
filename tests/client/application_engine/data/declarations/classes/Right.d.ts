declare class Right {
}

