// Stand-ins for what a server's data classes add to the declaration file: the script
// classes of the applications, of the grantees and of the icons.
declare class App extends __App {}
declare class Apps extends __Apps {}
declare class Grantee extends __Grantee {}
declare class Grantees extends __Grantees {}
declare class Icons {}
