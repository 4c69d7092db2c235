declare class Attribute {
}

