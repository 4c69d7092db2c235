declare class QueryParameter {
}

