declare interface AttributeValueIntf {
}

