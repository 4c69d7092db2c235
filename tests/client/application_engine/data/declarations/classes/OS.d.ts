declare class OS {
}

