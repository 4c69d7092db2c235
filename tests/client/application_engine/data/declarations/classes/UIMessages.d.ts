declare class UIMessages {
}

