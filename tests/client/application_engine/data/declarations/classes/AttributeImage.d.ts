declare class AttributeImage extends Attribute {
  constructor( dict: AttributeImageIntf );
  image: any;
  imageKind: ImageKind;
  proportional: boolean;
  stretch: boolean;
  transparent: boolean;
}

