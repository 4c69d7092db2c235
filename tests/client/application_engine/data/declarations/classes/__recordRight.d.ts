declare class __recordRight {
}

