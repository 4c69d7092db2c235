declare class UINavigationNodes {
  [Symbol.iterator](): Iterator<UINavigationNode>;
  [index: number]: UINavigationNode;
  add( nameOrApp: string | App ): UINavigationNode;
  clear(): void;
  readonly length: number;
}

