declare class Grouping {
}

