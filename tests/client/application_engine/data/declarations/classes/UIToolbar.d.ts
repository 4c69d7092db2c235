declare class UIToolbar {
}

