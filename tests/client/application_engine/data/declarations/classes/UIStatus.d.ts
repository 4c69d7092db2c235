declare class UIStatus {
  visible: boolean;
  text( status: string ): void;
  show(): void;
  hide(): void;
}

