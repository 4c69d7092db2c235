declare class __record {
}

