declare class AttributeValue {
}

