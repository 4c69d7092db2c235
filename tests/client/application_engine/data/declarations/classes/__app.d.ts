declare class __app extends __record {
  readonly id: string;
  readonly creator: Grantee;
  readonly createdOn: Date;
  readonly modifier: Grantee;
  readonly modifiedOn: Date;
  owner: Grantee;
  name: string;
  readonly className: string;
  label: string;
  icon: string;
  get base(): App;
  readonly children: Apps;
  readonly path: string;
  readonly views: View[];
  readonly localStorage: LocalStorage;
  readonly sessionStorage: SessionStorage;
  resetServerAppRunners(): any;
  newInstance(args: AppArguments, pauseDebuger?: boolean | false ): App;
  newInstanceAsync( args: AppArguments, pauseDebuger?: boolean | false ): Promise<App>;
  event( name: string, handler: ()=>any ): any ;
  activate( handler: (e: AppEvent)=> any ): any;
  close( handler: (e: AppCloseEvent)=> any ): any;
  click( handler: (e: AppMouseEvent)=> any ): any;
  dblClick( handler: (e: AppMouseEvent)=> any ): any;
  doubleClick( handler: (e: AppMouseEvent)=> any ): any;
  contextMenu( handler: (e: AppMouseEvent)=> any ): any;
  keyDown( handler: (e: AppKeyEvent)=> any ): any;
  set base(b: App | string);
  activate(): void;
  close(): Promise<any>;
  click(): void;
  dblClick(): void;
  doubleClick(): void;
}

