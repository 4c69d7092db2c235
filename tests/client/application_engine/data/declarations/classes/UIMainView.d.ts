declare class UIMainView {
}

