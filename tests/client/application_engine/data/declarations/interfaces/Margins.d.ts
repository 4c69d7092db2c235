declare interface MarginsIntf {
  left?: number | string | 0;
  top?: number | string | 0;
  right?: number | string | 0;
  bottom?: number | string | 0;
}

