declare class __record_field {
}

