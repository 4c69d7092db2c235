declare class View {
}

