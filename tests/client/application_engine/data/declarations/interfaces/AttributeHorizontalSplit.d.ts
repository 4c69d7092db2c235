declare interface AttributeHorizontalSplitIntf extends Omit<AttributeIntf, 'kind' | 'label' | 'labelWidth' | 'labelAlignment' | 'labelSuffix' | 'labelStyled' | 'value' | 'getValue' | 'setValue' | 'oldValue' | 'defaultValue' | 'values' | 'getValues' | 'readOnly' | 'getReadOnly' | 'formatDisplay' | 'formatEdit' | 'editorUnderline'> {
  attributes?: Attributes | AttributeArray;
  options?: ViewOptions;
}

