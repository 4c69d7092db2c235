declare class UIToolbar {
  visible: boolean;
  show(): void;
  hide(): void;
}

