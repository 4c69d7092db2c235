declare class __logs extends __records {
}

