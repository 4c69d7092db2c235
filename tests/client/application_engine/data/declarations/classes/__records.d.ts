declare class __records {
}

