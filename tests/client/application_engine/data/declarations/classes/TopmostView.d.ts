declare class TopmostView extends View {
}

