declare class Timer {
}

