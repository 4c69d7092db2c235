declare class AttributeImage extends Attribute {
}

