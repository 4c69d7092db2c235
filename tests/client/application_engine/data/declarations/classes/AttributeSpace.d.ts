declare class AttributeSpace extends Attribute {
  constructor( dict?: AttributeSpaceIntf );
  text: string;
}

