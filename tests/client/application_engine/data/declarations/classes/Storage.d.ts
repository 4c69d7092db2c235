declare class Storage {
  readonly id: string;
  name: string;
  label: string;
  active: boolean;
  type: string;
  options: string;
  isReadOnly: boolean;
  replicateGrantees: boolean;
  isNew: boolean;
  isModified: boolean;
  isChanged: boolean;
  isSystemStorage: boolean;
  archivalPeriodStart: Date;
  archivalPeriodEnd: Date;
  readonly dataStorage: DataStorage;
  readonly fileStorage: FileStorage;
  status: string;
  save(): void;
  delete(): void;
  cancel(): void;
}

