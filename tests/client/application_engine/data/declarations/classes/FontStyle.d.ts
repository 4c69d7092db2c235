declare class FontStyle {
  constructor( bold: boolean, italic: boolean, underline: boolean, strikethrough: boolean );
  strikethrough: boolean;
  underline: boolean;
  italic: boolean;
  bold: boolean;
}

