declare class __record_array {
}

