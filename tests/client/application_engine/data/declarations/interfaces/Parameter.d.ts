declare interface ParameterIntf {
}

