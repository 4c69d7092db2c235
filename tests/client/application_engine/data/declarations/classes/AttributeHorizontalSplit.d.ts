declare class AttributeHorizontalSplit extends Attribute {
}

