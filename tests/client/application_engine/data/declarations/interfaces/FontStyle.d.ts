declare interface FontStyleIntf {
}

