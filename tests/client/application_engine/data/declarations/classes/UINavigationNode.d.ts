declare class UINavigationNode {
  expanded: boolean;
  readonly focused: boolean;
  readonly nodes: UINavigationNodes;
  app: App;
  file: DocumentFile;
  text: string;
  icon: string | Icon;
  stateIcon: string;
  overlayIcon: string;
  readonly parent: UINavigationNode;
  expand( recursive?: boolean | false ): void;
  collapse( recursive?: boolean | false ): void;
  focus(): void;
  click( handler: (()=> any) ): any;
  dblClick( handler: (()=> any) ): any;
  doubleClick( handler: (()=> any) ): any;
  contextMenu( handler: (()=> any) ): any;
  delete(): void;
  remove(): void;
  find( appOrClassOrComparer: string|__app|__class|((n: UINavigationNode)=>Boolean) ): UINavigationNode;
  findAll( appOrClassOrComparer: string|__app|__class|((n: UINavigationNode)=>Boolean) ): UINavigationNode[];
  isChildOf( appOrClass: string|__app|__class ): boolean;
  click(): void;
  dblClick(): void;
  doubleClick(): void;
}

