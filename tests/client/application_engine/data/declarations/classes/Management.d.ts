declare class Management {
  static readonly storages: Storages;
}

