declare class Velmoran {
  static readonly rootDir: string;
  static logInfo(text: any, clickHandler?: ()=>any): void;
  static logWarning(text: any, clickHandler?: ()=>any): void;
  static logError(text: any, clickHandler?: ()=>any): void;
  static openAI(model: string, messages: any[]): any;
}

