declare class AttributeButton extends Attribute {
}

