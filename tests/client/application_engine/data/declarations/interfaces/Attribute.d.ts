declare interface AttributeIntf {
  margins?: Margins | MarginsIntf | number | string;
  value?: any | ( (a: any /*Attribute | __record*/) => any );
  values?: AttributeValueArray | any[] | ( (a: any /*Attribute | __record*/)=> (AttributeValueArray | any[]));
  attributes?: Attributes | AttributeArray;
  subattributes?: Attributes | AttributeArray | ( (a: any /*Attribute | __record*/)=> (Attributes | AttributeArray) );
  visible?: boolean | ( (a: any /*Attribute | __record*/)=> boolean );
  readOnly?: boolean | ( (a: any /*Attribute | __record*/) => boolean );
  enabled?: boolean | ( (a: any /*Attribute | __record*/) => boolean );
  background?: string | ( (a: any /*Attribute | __record*/) => string );
  foreground?: string | ( (a: any /*Attribute | __record*/) => string );
  font?: Font | FontIntf;
  lookupButtons?: boolean | ((record: any, field: string, button: string)=> boolean);
  click?: (e: AttributeMouseEvent)=> any;
  dblClick?: (e: AttributeMouseEvent)=> any;
  doubleClick?: (e: AttributeMouseEvent)=> any;
  buttonClick?: (e: AttributeMouseEvent)=> any;
  keyDown?: (e: AttributeKeyEvent)=> any;
  change?: (attr: any, value: any)=>any;
  commands?: (AttributeCommand | AttributeCommandIntf)[];
  parent?: Attribute;
  kind?: AttributeKind;
}

