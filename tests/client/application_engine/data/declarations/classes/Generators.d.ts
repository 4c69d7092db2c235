declare class Generators {
}

