declare class __record_data {
}

