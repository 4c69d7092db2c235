declare class Generator {
  name: string;
  startWith: number;
  incrementBy: number;
  code: string;
  isChanged: boolean;
  delete(): void;
  save(): void;
  cancel(): void;
  reset(toValue: number): void;
  nextValue(): any;
}

