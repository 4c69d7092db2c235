declare class Font {
}

