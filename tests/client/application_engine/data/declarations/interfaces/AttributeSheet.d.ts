declare interface AttributeSheetIntf extends Omit<AttributeIntf, 'kind' | 'attributes' | 'label' | 'labelWidth' | 'labelAlignment' | 'labelSuffix' | 'labelStyled' | 'value' | 'getValue' | 'setValue' | 'oldValue' | 'defaultValue' | 'values' | 'getValues' | 'readOnly' | 'getReadOnly' | 'formatDisplay' | 'formatEdit' | 'editorUnderline'> {
  activePageIndex?: number;
  gridLines?: boolean;
  pages?: Attributes | AttributeArray;
  options?: ViewOptions;
}

