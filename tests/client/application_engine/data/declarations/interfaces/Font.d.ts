declare interface FontIntf {
  name?: string;
  size?: number;
  style?: FontStyle | FontStyleIntf;
}

