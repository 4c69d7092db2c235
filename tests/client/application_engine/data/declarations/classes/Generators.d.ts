declare class Generators {
  add(): Generator;
}

