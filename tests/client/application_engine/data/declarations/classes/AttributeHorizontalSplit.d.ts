declare class AttributeHorizontalSplit extends Attribute {
  constructor( attributesOrDict: AttributeHorizontalSplitIntf | Attributes | AttributeArray, attributes?: Attributes | AttributeArray );
}

