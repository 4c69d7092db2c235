declare class __logs extends __records {
  [index: number]: any;
}

