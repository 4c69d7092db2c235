declare class AttributePanel extends Attribute {
  constructor( dict: AttributePanelIntf, attributes?: Attributes | AttributeArray );
  caption: string;
  header: boolean;
  headerBackground: string;
  border: boolean;
  borderColor: string;
  gridLines: boolean;
}

