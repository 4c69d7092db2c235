declare class AppArguments {
  [x: string | number | symbol]: any;
}

