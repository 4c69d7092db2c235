declare class Filter {
}

