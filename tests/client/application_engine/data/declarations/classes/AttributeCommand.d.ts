declare class AttributeCommand {
  constructor( labelOrDict: string | AttributeCommandIntf, icon?: string, shortcut?: string, command?: ()=>any );
  readonly name: string;
  readonly label: string;
  readonly icon: string;
  readonly shortcut: string;
  readonly command: (a: any /*Attribute | __record*/)=> any;
}

