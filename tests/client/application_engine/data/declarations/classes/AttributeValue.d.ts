declare class AttributeValue {
  constructor( valueOrDict: any | AttributeValueIntf, label?: string, icon?: string );
  label: string;
  value: any;
  icon: string;
}

