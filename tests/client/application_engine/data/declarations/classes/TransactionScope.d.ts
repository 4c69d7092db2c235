declare class TransactionScope {
}

