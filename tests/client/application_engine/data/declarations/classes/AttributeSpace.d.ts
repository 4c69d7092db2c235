declare class AttributeSpace extends Attribute {
}

