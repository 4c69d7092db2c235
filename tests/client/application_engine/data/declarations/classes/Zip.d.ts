declare class Zip {
}

