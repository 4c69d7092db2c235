declare class Margins {
  constructor( left: number | string, top: number | string, right: number | string, bottom: number | string ) ;
  bottom: number | string;
  right: number | string;
  top: number | string;
  left: number | string;
}

