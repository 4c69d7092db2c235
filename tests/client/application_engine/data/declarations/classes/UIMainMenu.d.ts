declare class UIMainMenu {
  visible: boolean;
  show(): void;
  hide(): void;
}

