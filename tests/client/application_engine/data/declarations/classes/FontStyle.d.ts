declare class FontStyle {
}

