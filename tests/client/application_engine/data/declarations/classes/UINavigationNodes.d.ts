declare class UINavigationNodes {
}

