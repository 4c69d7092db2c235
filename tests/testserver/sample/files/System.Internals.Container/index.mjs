// The container that every script context imports at start; the sample needs no more of it.
export class Container extends App {}
