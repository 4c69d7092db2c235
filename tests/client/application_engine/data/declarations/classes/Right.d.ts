declare class Right {
  constructor( name: string, code: string, effectivecodes: string[] );
  readonly name: string;
  readonly code: string;
  readonly effectiveCodes: string[];
}

