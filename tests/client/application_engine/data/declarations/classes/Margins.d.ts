declare class Margins {
}

