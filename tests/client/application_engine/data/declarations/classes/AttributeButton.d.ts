declare class AttributeButton extends Attribute {
  constructor( dict: AttributeButtonIntf );
  icon: string;
  caption: string;
}

