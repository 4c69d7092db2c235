declare class Command {
  constructor( dict: CommandIntf );
  group: string;
  label: string | (()=>string);
  shortcut: string;
  icon: string;
  visible: boolean | (()=>boolean);
  enabled: boolean | (()=>boolean);
  checked: boolean | (()=>boolean);
}

