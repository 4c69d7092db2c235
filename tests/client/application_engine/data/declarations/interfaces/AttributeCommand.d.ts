declare interface AttributeCommandIntf {
  enabled?: boolean | ((a: any /*Attribute | __record*/)=>boolean);
}

