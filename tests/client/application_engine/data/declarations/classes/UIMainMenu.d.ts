declare class UIMainMenu {
}

