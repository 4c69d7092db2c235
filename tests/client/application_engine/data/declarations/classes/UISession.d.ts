declare class UISession {
}

