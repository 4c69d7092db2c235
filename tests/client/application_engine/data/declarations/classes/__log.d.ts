declare class __log extends __record {
  constructor(action: string, label: string, recordClass: string, recordId: string, attributes: Attribute[] | AttributeIntf[]);
  readonly attributes: any[];
  readonly details: __log[];
}

