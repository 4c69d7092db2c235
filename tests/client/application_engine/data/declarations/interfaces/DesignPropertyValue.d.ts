declare interface DesignPropertyValueIntf extends AttributeValueIntf {
  identifier?: string;
}

