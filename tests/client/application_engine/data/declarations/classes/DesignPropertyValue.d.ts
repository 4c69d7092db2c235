declare class DesignPropertyValue extends AttributeValue {
  constructor( valueOrDict: any | DesignPropertyValueIntf, label?: string, icon?: string, identifier?: string );
  identifier: string;
}

