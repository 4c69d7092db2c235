// The one unit of a target that only makes a precompiled header for others to share.
int main() { return 0; }
