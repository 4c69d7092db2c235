declare class Environment {
}

