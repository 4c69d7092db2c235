declare class Management {
  static readonly storages: Storages;
  static readonly generators: Generators;
}

