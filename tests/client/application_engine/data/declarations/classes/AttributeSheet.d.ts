declare class AttributeSheet extends Attribute {
}

