declare class ObjectLocalization {
  constructor( obj: string ) ;
  __( textId: string ): string;
}

