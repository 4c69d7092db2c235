declare interface Certificate {
}

