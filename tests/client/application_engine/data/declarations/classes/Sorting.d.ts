declare class Sorting {
}

