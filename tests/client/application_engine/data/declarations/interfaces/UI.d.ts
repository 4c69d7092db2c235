declare type Cursor = number;

