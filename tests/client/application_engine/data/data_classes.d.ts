// Stand-ins for what a server's data classes add to the declaration file: the script
// classes of the applications and of the grantees.
declare class App extends __App {}
declare class Apps extends __Apps {}
declare class Grantee extends __Grantee {}
declare class Grantees extends __Grantees {}

// The storages the environment class will offer; it is a stand-in so far. Remove these
// lines once the class declares them itself (the compiler then reports them as duplicates).
declare namespace Environment {
  var localStorage: any;
  var sessionStorage: any;
  var serverStorage: any;
}
