declare class Font {
  constructor( name: string, size: number, color: string, style: FontStyle );
  name: string;
  size: number;
  style: FontStyle ;
}

