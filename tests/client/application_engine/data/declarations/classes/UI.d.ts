declare class UI {
  static readonly hwnd: number;
  static readonly navigation: UINavigation;
  static readonly menu: UIMainMenu;
  static readonly view: UIMainView;
  static readonly toolbar: UIToolbar;
  static readonly messages: UIMessages;
  static readonly status: UIStatus;
  static cursor: Cursor;
  static readonly sessions: UISession[];
  static readonly icons: Icons;
  static readonly localStorage: LocalStorage;
  static readonly sessionStorage: SessionStorage;
  static readonly serverStorage: ServerStorage;
  static lock(): void;
  static unlock(): void;
  static alert( txt: string ): void;
  static confirm( question: string ): boolean;
  static prompt( text: string, defaultInput: string ): any;
  static browse( options?: BrowseOptions ): string[] | undefined;
  static toastNotify( title: string, text: string, launch?: string, image?: string ): any;
}

