declare class Parameter {
}

