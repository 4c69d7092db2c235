declare class ServerStorage {
  constructor(name: string);
  [x: string | number | symbol]: any;
  setItem(key: string, value: any): void;
  getItem(key: string, defaultValue?: any): any;
  removeItem(key: string): void;
}

