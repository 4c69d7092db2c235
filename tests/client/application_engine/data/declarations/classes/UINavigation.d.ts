declare class UINavigation {
  source: any;
  focused: UINavigationNode;
  root: UINavigationNode;
  searchBox: boolean;
  visible: boolean;
  show(): void;
  hide(): void;
  find( appOrClassOrComparer: string|__app|__class ): UINavigationNode;
  findAll( appOrClassOrComparer: string|__app|__class|((n: UINavigationNode)=>Boolean) ): UINavigationNode[];
  lock(): void;
  unlock(): void;
}

