declare class __log extends __record {
}

