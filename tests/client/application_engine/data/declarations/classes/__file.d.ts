declare class __file {
}

