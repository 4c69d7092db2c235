declare class Management {
  static readonly storages: Storages;
  static readonly users: Grantees;
  static readonly groups: Grantees;
  static readonly generators: Generators;
}

