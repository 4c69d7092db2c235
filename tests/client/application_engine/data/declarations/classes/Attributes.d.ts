declare class Attributes {
}

