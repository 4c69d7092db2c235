declare class AttributePanel extends Attribute {
}

