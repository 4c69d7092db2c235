declare class UINavigationNode {
}

