declare interface AttributeImageIntf extends Omit<AttributeIntf, 'kind' | 'attributes' | 'expanded' | 'label' | 'labelWidth' | 'labelAlignment' | 'labelSuffix' | 'labelStyled' | 'value' | 'getValue' | 'setValue' | 'oldValue' | 'defaultValue' | 'values' | 'getValues' | 'readOnly' | 'getReadOnly' | 'formatDisplay' | 'formatEdit' | 'editorUnderline'> {
  image?: any;
  imageKind?: ImageKind;
  proportional?: boolean;
  stretch?: boolean;
  transparent?: boolean;
}

