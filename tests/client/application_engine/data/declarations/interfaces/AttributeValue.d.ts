declare interface AttributeValueIntf {
  label?: string;
  value?: any;
  icon?: string;
}

