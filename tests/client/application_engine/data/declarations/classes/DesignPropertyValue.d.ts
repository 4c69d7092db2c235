declare class DesignPropertyValue extends AttributeValue {
}

