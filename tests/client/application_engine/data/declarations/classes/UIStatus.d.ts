declare class UIStatus {
}

