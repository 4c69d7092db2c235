declare class TransactionScope {
  commit(): void;
  rollback(): void;
}

