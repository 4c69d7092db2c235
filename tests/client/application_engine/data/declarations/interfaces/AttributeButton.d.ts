declare interface AttributeButtonIntf extends Omit<AttributeIntf, 'kind' | 'attributes' | 'expanded' | 'label' | 'labelWidth' | 'labelAlignment' | 'labelSuffix' | 'labelStyled' | 'value' | 'getValue' | 'setValue' | 'oldValue' | 'defaultValue' | 'values' | 'getValues' | 'readOnly' | 'getReadOnly' | 'formatDisplay' | 'formatEdit' | 'editorUnderline'> {
  icon?: string;
  caption?: string;
}

