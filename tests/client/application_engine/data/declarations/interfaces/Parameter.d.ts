declare interface ParameterIntf {
  name?: string;
  value?: any;
}

