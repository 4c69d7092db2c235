declare interface AttributePanelIntf extends Omit<AttributeIntf, 'kind' | 'label' | 'labelWidth' | 'labelAlignment' | 'labelSuffix' | 'labelStyled' | 'value' | 'getValue' | 'setValue' | 'oldValue' | 'defaultValue' | 'values' | 'getValues' | 'readOnly' | 'getReadOnly' | 'formatDisplay' | 'formatEdit' | 'editorUnderline'> {
  caption?: string;
  header?: boolean;
  headerBackground?: string;
  border?: boolean;
  borderColor?: string;
  gridLines?: boolean;
  attributes?: Attributes | AttributeArray;
  options?: ViewOptions;
}

