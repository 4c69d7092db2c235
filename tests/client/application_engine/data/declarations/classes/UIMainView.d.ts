declare class UIMainView {
  lock(): void;
  unlock(): void;
}

