declare interface AttributeCommandIntf {
  name?: string;
  label?: string;
  icon?: string;
  shortcut?: string;
  command?: (a?: any /*Attribute | __record*/)=> any;
  enabled?: boolean | ((a: any /*Attribute | __record*/)=>boolean);
}

