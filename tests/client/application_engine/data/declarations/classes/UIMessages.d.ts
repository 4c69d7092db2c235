declare class UIMessages {
  visible: boolean;
  show(): void;
  hide(): void;
  addInfo(text: any, clickHandler?: ()=>any): void;
  addWarning(text: any, clickHandler?: ()=>any): void;
  addError(text: any, clickHandler?: ()=>any): void;
}

