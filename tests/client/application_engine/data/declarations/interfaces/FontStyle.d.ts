declare interface FontStyleIntf {
  strikethrough?: boolean;
  underline?: boolean;
  italic?: boolean;
  bold?: boolean;
}

