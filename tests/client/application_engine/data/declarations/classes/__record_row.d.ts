declare class __record_row {
}

