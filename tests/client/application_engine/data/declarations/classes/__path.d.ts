declare class __path {
}

