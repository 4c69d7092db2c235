declare class Generators {
  [index: number]: any;
  add(): Generator;
}

