declare class Environment {
  static readonly serverStorage: ServerStorage;
  static readonly localStorage: LocalStorage;
  static readonly sessionStorage: SessionStorage;
}

