declare class UISession {
  sendMessage(msg: string): void /*to comunicate with active application sessions on this PC. This will trigger StartApp.onMessage(msg) as response.*/;
}

