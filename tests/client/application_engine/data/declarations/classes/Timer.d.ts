declare class Timer {
  constructor( interval: number, callback: ()=>any );
  start(): void;
  stop(): void;
  clear(): void;
}

