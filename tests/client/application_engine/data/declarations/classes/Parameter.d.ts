declare class Parameter {
  constructor(name: string, value: any);
  name: string;
  value: any;
}

