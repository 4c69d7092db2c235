declare class UINavigation {
}

