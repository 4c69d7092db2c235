declare class AttributeValues {
}

