declare interface DesignPropertyValueIntf extends AttributeValueIntf {
}

