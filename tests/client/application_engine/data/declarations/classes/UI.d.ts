declare class UI {
}

