// The texts of the start-up scripts; see the header for what each does.
#include "client/script_text/session_startup_scripts.h"
#include "client/script_text/engine_globals_declarations.h"

#include "client/script_text/js_base_types.h"
#include "client/script_text/js_collection_methods.h"
#include "client/script_text/js_text.h"

namespace velmoran {

namespace {

// Static members of __Record, __App and __Grantee that pass on to the class's data class.
constexpr const char* kQueryDelegations = R"(  static get all() { return this.dataClass.all; }
  static as(alias) { return this.dataClass.as(alias); }
  static join(dataClass) { return this.dataClass.join(dataClass); }
  static joinLeft(dataClass) { return this.dataClass.joinLeft(dataClass); }
  static joinRight(dataClass) { return this.dataClass.joinRight(dataClass); }
  static joinFull(dataClass) { return this.dataClass.joinFull(dataClass); }
  static joinOn(leftField, rightField) { return this.dataClass.joinOn(leftField, rightField); }
  static query() { return this.dataClass.query(); }
  static where(field, op, value = undefined, case_ins = false) { return this.dataClass.where(field, op, value, case_ins); }
  static whereExists(subQry) { return this.dataClass.whereExists(subQry); }
  static having(field, op, value = undefined, case_ins = false) { return this.dataClass.having(field, op, value, case_ins); }
  static orderBy( field, order = SortOrder.Asc ) { return this.dataClass.orderBy(field, order); }
  static groupBy( field ) { return this.dataClass.groupBy(field); }
  static limit( limit ) { return this.dataClass.limit(limit); }
  static offset( offset ) { return this.dataClass.offset(offset); }
  static select( ...fields ) { return this.dataClass.select(...fields); }
  static selectAsync( ...fields ) { return this.dataClass.selectAsync(...fields); }
  static selectDistinct( ...fields ) { return this.dataClass.selectDistinct(...fields); }
  static selectDistinctAsync( ...fields ) { return this.dataClass.selectDistinctAsync(...fields); }
  static get openBracket() { return this.dataClass.openBracket; }
)";

// The static `search` looks for `searchApp` on the class it is called on, so a class also finds
// one inherited from its parent. The failure is thrown as a plain string, so a handler finds no
// `stack` on it.
constexpr const char* kSearchMember = R"(  static async search(qry) {
    if (this.searchApp) return await (new this.searchApp(this, qry)).run();
    throw `Cannot show search mask for data class ${this.dataClass.classDatabaseName} because 'searchApp' property is not set!`;
  }
)";

// The counterpart of `search` for one record: `edit` is an instance method, so it reaches the
// editor application through `this.class` and hands it the record itself. A missing `editorApp` is
// thrown as a plain string too.
constexpr const char* kEditMember = R"(  async edit() {
    if (this.class.editorApp) return await (new this.class.editorApp(this)).run();
    throw `Cannot show edit mask for data class ${this.dataClass.classDatabaseName} because 'editorApp' property is not set!`;
  }
)";

// Right checks, layouts and localisations of __Record and __App.
constexpr const char* kRecordClassMembers = R"(  static checkRight(right) { return this.dataClass.checkRight(right); }
  static get attributesLayout() { return this.dataClass.attributesLayout; }
  get attributesLayout() { return this.class.attributesLayout; }
  static get localization() { return this.dataClass.localization; }
  get localization() { return this.class.localization; }
)";

// The joins of __Class and __Query: the argument may name the class or be one.
constexpr const char* kJoins = R"(  join(dataClass) { return super.__join(__queryGetClassSafe(dataClass)); }
  joinLeft(dataClass) { return super.__joinLeft(__queryGetClassSafe(dataClass)); }
  joinRight(dataClass) { return super.__joinRight(__queryGetClassSafe(dataClass)); }
  joinFull(dataClass) { return super.__joinFull(__queryGetClassSafe(dataClass)); }
)";

// The class body is left open; StartupClassesBaseScript adds kJoins and the closing brace. `all`
// makes its field at the first read and answers the same object from then on. __Field is declared
// further down in the script, which works because the getter's body runs only when `all` is read,
// not when the class is declared.
constexpr const char* kClassAndField = R"(class __Class extends __class {
  #all = undefined;
  get all() {
    if (this.#all === undefined) this.#all = new __Field(this, -1, "", "*", "All");
    return this.#all;
  }
)";

// `as` builds a second __Field from this one's values and calls __withAlias on that copy, so the
// field it was called on, for example the one that `all` keeps and shares, is not the one that
// gets the alias.
constexpr const char* kField = R"(class __Field extends __field {
  as(alias) { return new __Field(this.dataClass, this.fieldIndex, this.fieldSource, this.fieldDatabaseName, this.fieldName, this.fieldParent).__withAlias(alias); }
}
)";

// getClassFields looks at the class's own properties, so fields inherited from a parent class are
// not in its answer. It reads every own property to test the value, which runs the static getters
// declared on that class as well. The body is left open for the shared record members.
constexpr const char* kRecordHead = R"(class __Record extends __record {
  static getClassFields() {
    return Object.getOwnPropertyNames(this).map(name => this[name]).filter(value => value instanceof __Field);
  }
)";

// `#descOf` is a private static method, which exists on __App itself and not on its subclasses; it
// is therefore called as __App.#descOf, since this.#descOf would throw for a derived application.
// The constructor looks the description up by the class's name, keeps it on the class, and copies
// it into the instance through the field indices of `App`, so that name must be bound by then.
// Assigning `commands` on a subclass gives it a list of its own, while a subclass without one
// reads the list it inherits.
constexpr const char* kAppHead = R"(class __App extends __app {
  static __descs = [];
  static __commands = [];
  // The last description the module loader gave for the class of that name.
  static #descOf(className) { return __App.__descs.findLast(desc => desc.__class === className); }
  constructor(args) {
    super();
    this.args = args;
    const cls = this.constructor;
    if (!cls.__desc) cls.__desc = __App.#descOf(cls.name);
    const desc = cls.__desc;
    if (desc) {
      this.__isetV(App.id.fieldIndex, desc.__id, AttributeRawType.String);
      this.__isetV(App.name.fieldIndex, desc.__name, AttributeRawType.String);
      this.__isetV(App.label.fieldIndex, desc.__label, AttributeRawType.String);
      this.__isetV(App.description.fieldIndex, desc.__desc, AttributeRawType.String);
    }
  }
  static get singleInstance() { return false; }
  static get commands() { return this.__commands; }
  static set commands(value) { this.__commands = value; }
  get commands() { return []; }
  static get label() { return this.dataClass.label; }
)";

// The running instances come as a record array, which has no array methods: they are copied
// into an array first.
constexpr const char* kAppTail = R"(  static get instances() { return Array.from(__app.__instances).filter(app => app instanceof this); }
  static #serverCall(appArgs) {
    if (typeof appArgs !== "string" && !(appArgs instanceof String)) appArgs = JSON.stringify(appArgs);
    if (!this.__desc) this.__desc = __App.#descOf(this.name);
    return [this.__desc?.__id, this.__desc?.__name, appArgs];
  }
  static #parsed(result) {
    try { return JSON.parse(result); } catch (e) { return result; }
  }
  static runOnServer(appArgs, wait = true) {
    const [id, name, args] = __App.#serverCall.call(this, appArgs);
    return __App.#parsed(super.__runOnServer(id, name, args, wait));
  }
  static async runOnServerAsync(appArgs, wait = true) {
    const [id, name, args] = __App.#serverCall.call(this, appArgs);
    return __App.#parsed(await super.__runOnServerAsync(id, name, args, wait));
  }
}
var __Apps = __apps;
)";

// `edit` does nothing but throw, as grantees are edited in their own application. The rights
// members are written out here because kRecordClassMembers is not added to this class. The body is
// left open for the search and query members.
constexpr const char* kGrantee = R"(class __Grantee extends __grantee {
  static get availableRights() { return this.dataClass.availableRights; }
  static get maximumRight() { return this.dataClass.maximumRight; }
  static get rights() { return this.dataClass.rights; }
  static checkRight(right) { return this.dataClass.checkRight(right); }
  static grantRights(grantee, allow, deny) { return this.dataClass.grantRights(grantee, allow, deny); }
  static revokeRights(grantee) { return this.dataClass.revokeRights(grantee); }
  get displayName() { return this.label ? `${this.name} (${this.label}) ` : this.name; }
  // JSON names a grantee: its own properties lead to its members and groups, whose lists
  // answer new grantees at every read, and to its rights, which name grantees again, so that
  // the walk would never end.
  toJSON() { return { id: this.id, name: this.name, label: this.label, isGroup: this.isGroup }; }
  async edit() {
    throw `Cannot show edit mask for data class ${this.dataClass.classDatabaseName}. Use 'Users and Groups' app to add or change a user!`;
  }
)";

// `header` ignores case and answers "" when no name matches. performLocalization turns the
// literals "Hello " and "!" around one value into the key "Hello {0}!", looks that up, then puts
// the value in; the replacement is a function so that a "$&" in a value is inserted as it is.
// executePriorityBlock drops the priority when a returned promise settles, not when the function
// returns. `first` is made non-enumerable, so a for-in loop over an array does not list it.
constexpr const char* kHttpResponseAndFunctions = R"(class HTTPResponse {
  constructor(headers, data) {
    this.headers = headers;
    this.data = data;
  }
  header(key) {
    const wanted = String(key).toLowerCase();
    for (const name in this.headers) {
      if (name.toLowerCase() === wanted) return this.headers[name];
    }
    return "";
  }
}
function alert(text) { ui.alert(text); }
function confirm(text) { return ui.confirm(text); }
function prompt(text, defaultInput) { return ui.prompt(text, defaultInput); }
function toastNotify(title, text, launch, image) { return ui.toastNotify(title, text, launch, image); }
function performLocalization(localization, literals, ...values) {
  let key = "";
  for (let i = 0; i < literals.length; i++) {
    key += literals[i];
    if (i < values.length) key += "{" + i + "}";
  }
  let text = String(localization.__(key));
  for (let i = 0; i < values.length; i++) text = text.replace("{" + i + "}", () => String(values[i]));
  return text;
}
function localize(literals, ...values) { return performLocalization(App.localization, literals, ...values); }
function executePriorityBlock(funcWithoutUICalls) {
  velmoran.jsHighPriority = true;
  let result;
  try {
    result = funcWithoutUICalls();
  } catch (e) {
    velmoran.jsHighPriority = false;
    throw e;
  }
  if (result instanceof Promise) return result.finally(() => { velmoran.jsHighPriority = false; });
  velmoran.jsHighPriority = false;
  return result;
}
Object.defineProperty(Array.prototype, "first", {
  value: function() { return this[0]; }, writable: true, configurable: true, enumerable: false
});
// JSON of a document file leaves out its way back up (its document and its container), from
// which the walk came down to the file: every file would close a circle. (A context without
// the document layer has no files.)
if (typeof globalThis.DocumentFile === "function") {
  Object.defineProperty(DocumentFile.prototype, "toJSON", {
    value: function() {
      const out = {};
      for (const key of Object.keys(this)) if (key !== "document" && key !== "container") out[key] = this[key];
      return out;
    }, writable: true, configurable: true, enumerable: false
  });
}
for (const collection of [UINavigationNodes, Storages, Generators]) {
  collection.prototype[Symbol.iterator] = function*() {
    const length = this.length;
    for (let i = 0; i < length; i++) yield this[i];
  };
}
)";

// Hands each derived class to the native registration function of its own base, together with its
// script name. The class must be declared when its line runs.
constexpr const char* kRegistrations = R"(__register_class_derived_from___class("", "__Class", __Class);
__register_class_derived_from___record("", "__Record", __Record);
__register_class_derived_from___app("", "__App", __App);
__register_class_derived_from___grantee("", "__Grantee", __Grantee);
__register_class_derived_from___query("", "__Query", __Query);
)";

// Script authors' type checkers read these with the rest of the declaration file, so they
// must check: __Records is declared like __Apps and __Grantees (record lists name it), the
// storages of executeSQL and executeSQLProcedure are Storage objects (a parameter cannot be
// its own type) and schedulerCheck returns void (no implicit any).
constexpr const char* kDeclarations = R"(declare class __Class extends __class {
}
declare class __Field extends __field {
  as(alias: string): __Field;
}
declare class __Record extends __record {
  static getClassFields(): __Field[];
  static readonly attributesLayout: Attributes;
  readonly attributesLayout: Attributes;
  static readonly localization: ObjectLocalization;
  readonly localization: ObjectLocalization;
  readonly commands?: (Command | CommandIntf)[];
  static checkRight( right: string ): boolean;
  edit(): Promise<boolean>;
  /* Show assigned Editor App of the record's class (its static property editorApp).
     See the documentation of editor applications for how to write one. */
}
declare class __Records extends __records {}
declare class __App extends __app {
  constructor(args?: AppArguments);
  static readonly singleInstance: boolean;
  static get commands(): any[];
  static set commands(value: any[]);
  get commands(): any[];
  get args(): AppArguments;
  label: string;
  static checkRight( right: string ): boolean;
  static readonly attributesLayout: Attributes;
  readonly attributesLayout: Attributes;
  static readonly localization: ObjectLocalization;
  readonly localization: ObjectLocalization;
  static get instances(): App[];
  static runOnServer( appArgs: any, wait?: boolean ): string;
  static runOnServerAsync( appArgs: any, wait?: boolean ): Promise<string>;
}
declare class __Apps extends __apps {}
declare class __Grantee extends __grantee {
  static readonly availableRights: Right[];
  static readonly maximumRight: Right[];
  static readonly rights:__recordRight[];
  static checkRight( right: string ): boolean;
  static grantRights( grantee: Grantee, allow: string[], deny: string[] ): void;
  static revokeRights( grantee: Grantee ): void;
  readonly displayName: string;
  toJSON(): { id: string; name: string; label: string; isGroup: boolean };
}
declare class __Grantees extends __grantees {}
declare class HTTPResponse {
  constructor(headers: { [key: string]: string }, data: any);
  headers: { [key: string]: string };
  data: any;
  header(key: string): string;
}
declare function unrequire(moduleName: string): void;
declare function alert(text: string): void;
declare function confirm(text: string): boolean;
declare function prompt(text: string, defaultInput: string): string;
declare function toastNotify(title: string, text: string, launch?: string, image?: string): void;
declare function localize(literals: any[], ...values: any[]): string;
declare function i18n(literals: any[], ...values: any[]): string;
declare function L(literals: any[], ...values: any[]): string; // i18n synonym
declare function executePriorityBlock( funcWithoutUICalls: any ): any;
declare function debugBreak(): void;
declare function executeSQL( storages: Storage[], sql: string, ...params: Parameter[] ): __Records;
declare function executeSQLProcedure( storages: Storage[], proc: string, ...params: Parameter[] ): __Records;
declare function restartServer(): void;
declare function sendMessage( msg: string, userOrGroup?: string | "" /*all*/, computer?: string | "" /*all*/ ): void;
declare function runAppOnServer(id: string, name: string, appArgs: string, wait: boolean): string;
declare function schedulerCheck(): void;
)";

// The async function that scripts 3 and 6 are wrapped in; the evaluation waits for it.
std::string AsyncBlock(const std::string& body) { return "(async ()=> {\n" + body + "})()"; }

// The message of a failed class in developer mode: the text, two CR LF, the error's stack.
std::string FailureMessage(const std::string& what) {
  // The line reads `e` and declares `msg`, so it must stand inside a "catch (e)" block, before the
  // lines that use `msg`. The line breaks are written as escape sequences, since a quoted literal
  // cannot hold real ones. A thrown string has no `stack` and is shown through toString().
  return "    const msg = " + JsStringLiteral(what) + " + \"\\r\\n\\r\\n\" + (e.stack ? e.stack : e.toString());\n";
}

}  // namespace

// Builds the script from top to bottom in the order it must run: base types, derived classes,
// global functions, collection methods, iterators, registrations. Several constants hold only part
// of a class body, so moving or dropping a piece can leave the braces unbalanced and make the
// whole script fail to parse.
std::string StartupClassesBaseScript(bool developerMode, std::string& declarations,
                                     const std::vector<std::string>& iterableClasses) {
  // A local receives the base declarations, so the caller's text stays untouched outside developer
  // mode.
  std::string baseDeclarations;
  std::string script;
  JSGenerate_BaseTypes(script, baseDeclarations, developerMode);
  script += "\n";
  // The __Class body is put together from kClassAndField, kJoins and the brace after them; kField,
  // in contrast, is a complete class.
  script += kClassAndField;
  script += kJoins;
  script += "}\n";
  script += kField;
  // What __Record and __App share.
  const std::string recordMembers =
      std::string(kRecordClassMembers) + kQueryDelegations + kSearchMember + kEditMember;
  // __Records is a second name for the native class and not a subclass, so the array methods that
  // are later put on the prototype of __records are found under both names.
  script += kRecordHead + recordMembers + "}\nvar __Records = __records;\n";
  // No brace is added here: kAppTail closes the class itself and then declares __Apps. Head and
  // tail must stay in one body, because the tail calls the private `#descOf` that the head
  // declares.
  script += kAppHead + recordMembers + kAppTail;
  script += kGrantee;
  // kEditMember must not be added here as it is for records and applications: in a class body the
  // later of two members with one name wins, so it would replace the `edit` of kGrantee.
  script += kSearchMember;
  script += kQueryDelegations;
  script += "}\nvar __Grantees = __grantees;\n";
  script += "class __Query extends __query {\n";
  // The query is sealed once super() has returned. Assigning a property it does not have, such as
  // a misspelled name, then throws in strict code instead of adding the property. A subclass of
  // __Query cannot declare instance fields in this mode either.
  if (developerMode) script += "  constructor(...args) {\n    super(...args);\n    Object.seal(this);\n  }\n";
  script += kJoins;
  script += "}\n";
  script += kHttpResponseAndFunctions;
  // Each row holds the class name, then up to two child properties. "__records" has none, so it
  // gets no recursive methods; "__apps" descends through `children`; "Attributes" descends through
  // both `attributes` and `subattributes`.
  const std::vector<std::vector<std::string>> collections = {
      {"__grantees"}, {"__records"}, {"__apps", "children"}, {"DocumentFiles", "files"},
      {"Storages"},   {"Attributes", "attributes", "subattributes"}};
  for (const std::vector<std::string>& c : collections) {
    // Missing child properties are passed as empty strings. The empty last argument excludes no
    // method, so these classes get their iterator here, before the loop below tests for one.
    script += JSGenerate_ClassArrayManipulationMethods(c[0], c.size() > 1 ? c[1] : "", c.size() > 2 ? c[2] : "", {});
    script += "\n";
  }
  // Every other class whose declaration promises an iterator gets one too (`Notes`,
  // `AttributeValues`, the native arrays), unless its collection methods gave it its own:
  // the array iterator, which reads `length` and the indices.
  script += "for (const c of [";
  // Two names A and B give [globalThis["A"], globalThis["B"]]. Reading through globalThis makes a
  // class that does not exist undefined, where the bare name would throw and end the script. An
  // empty list gives an empty array, and the loop does nothing.
  for (size_t i = 0; i < iterableClasses.size(); ++i)
    script += (i ? ", globalThis[" : "globalThis[") + JsStringLiteral(iterableClasses[i]) + "]";
  // The typeof test skips the undefined entries. `in` also looks along the prototype chain, so a
  // class that inherits an iterator keeps it.
  script += "])\n"
            "  if (typeof c === 'function' && !(Symbol.iterator in c.prototype))\n"
            "    c.prototype[Symbol.iterator] = Array.prototype.values;\n";
  // The registrations come last, when the classes are declared and the prototypes are filled.
  script += kRegistrations;
  // This assigns and does not append: whatever the caller's string held is replaced. The base
  // declarations stand first, followed by those of the classes derived from them.
  if (developerMode) declarations = baseDeclarations + "\n" + kDeclarations + std::string(EngineGlobalsDeclarations());
  return script;
}

// The names are assigned without a declaration, which makes them globals in a plain script but
// would throw in strict code or a module. The order inside counts: `env` must be set before the
// storages are read from it. `localize` comes from script 1, whose executePriorityBlock in turn
// reads the name `velmoran` set here. `generators` starts as a new empty object that script 7
// fills, so running this text again would drop the generators listed there.
std::string StartupAliasesScript() {
  return R"(vl = Velmoran;
velmoran = Velmoran;
__vl = Velmoran;
os = OS;
env = Environment;
IO = class IO {
  static file = __file;
  static File = __file;
  static path = __path;
  static Path = __path;
};
io = IO;
management = Management;
ui = UI;
localStorage = env.localStorage;
sessionStorage = env.sessionStorage;
serverStorage = env.serverStorage;
L = localize;
i18n = localize;
generators = {};
)";
}

// An alias added to the script above needs a line here for type checkers to know it; `L` and
// `i18n` have theirs in kDeclarations. Container, Converter and Signer are declared here as well,
// although scripts 4 and 5 create them.
std::string StartupAliasesDeclarations() {
  return R"(declare var velmoran: typeof Velmoran;
declare var vl: typeof Velmoran;
declare var __vl: typeof Velmoran;
declare var os: typeof OS;
declare var env: typeof Environment;
declare var management: typeof Management;
declare var ui: typeof UI;
declare namespace IO {
  var file: typeof __file;
  var File: typeof __file;
  var path: typeof __path;
  var Path: typeof __path;
}
declare var localStorage: typeof Environment.localStorage;
declare var sessionStorage: typeof Environment.sessionStorage;
declare var serverStorage: typeof Environment.serverStorage;
declare var io: typeof IO;
declare var __L: typeof localize;
declare var generators: { [name: string]: any };
declare class Container extends App {}
declare class Converter extends App {}
declare class Signer extends App {}
)";
}

// The modules are imported one after the other in the order of the list, so a module can use the
// globals of the classes before it. An empty list gives an async function with an empty body.
std::string StartupClassesInitScript(const std::vector<std::string>& systemClasses, bool developerMode) {
  std::string body;
  for (const std::string& name : systemClasses) {
    // For a class Note the module is "class:Note", which must export both Note and Notes: the
    // second name is formed by adding an "s", whatever the proper plural is. An export that is
    // absent would leave undefined on the global object.
    const std::string module = JsStringLiteral("class:" + name);
    const std::string load = "let {" + name + "," + name + "s} = await import(" + module + ");\n  globalThis." + name +
                             " = " + name + ";\n  globalThis." + name + "s = " + name + "s;\n";
    // Without developer mode nothing is caught: the first import that fails rejects the async
    // function, and the classes after it are not loaded. The braces give each `let` a scope of its
    // own, so a class whose name equals another one's plural does not declare it twice.
    if (!developerMode) {
      body += "{\n  " + load + "}\n";
      continue;
    }
    // Safe mode is switched off before each class, so that a failure of one class does not make
    // the next one load in safe mode. The name `velmoran` comes from script 2, which must have
    // run.
    body += "velmoran.safeMode = false;\ntry {\n  " + load + "} catch (e) {\n";
    body += FailureMessage("Data class " + name + " script is invalid and will not be loaded!");
    // The module is unloaded and safe mode switched on before the second load, which repeats the
    // same import. This load is inside the catch block and not guarded itself: if it throws too,
    // the async function is rejected and the remaining classes are not loaded.
    body += "  Velmoran.logError(msg);\n  unrequire(" + module + ");\n  Velmoran.safeMode = true;\n  " + load + "}\n";
  }
  return AsyncBlock(body);
}

// Both classes extend App, so App must be bound before this script runs. They declare a getter for
// `commands` without a setter, so assigning `commands` on them or on a class derived from them
// fails; a derived class has to declare its own getter.
std::string StartupConverterSignerScript() {
  return R"(class Converter extends App {
  static get commands() { return []; }
}
class Signer extends App {
  static get commands() { return []; }
}
)";
}

// The imported name is a constant local to the async function; the assignment to globalThis is
// what lets other scripts see it. If the import fails, the promise is rejected and Container is
// not set.
std::string StartupContainerScript() {
  return R"((async () => {
  const { Container } = await import("velmoran:System.Internals.Container");
  globalThis.Container = Container;
})())";
}

// The class names are read as globals, which script 3 has to set first. Each call is awaited
// before the next one starts, so a class is initialised after those that stand before it in the
// list.
std::string StartupPostInitScript(const std::vector<std::string>& systemClasses, bool developerMode) {
  std::string body;
  for (const std::string& name : systemClasses) {
    if (!developerMode) {
      // A failure here rejects the async function, and the classes after it stay uninitialised.
      body += "await " + name + ".__initialize();\n";
      continue;
    }
    // The try block surrounds a single class, so the loop of the script goes on with the next
    // class after a failure.
    body += "try {\n  await " + name + ".__initialize();\n} catch (e) {\n";
    body += FailureMessage("Data class " + name + " initialization failed!");
    // The message goes both to the message list and into an alert. `ui` is an alias from script 2.
    body += "  ui.messages.addError(msg);\n  ui.alert(msg);\n}\n";
  }
  return AsyncBlock(body);
}

// The names are set to undefined and not deleted, which drops these references to the objects
// while the names themselves remain.
std::string StartupCleanupScript(const std::vector<std::string>& systemClasses) {
  std::string text =
      "sessionStorage = undefined;\r\nlocalStorage = undefined;\r\nserverStorage = undefined;\r\n"
      "generators = undefined;\r\n";
  // Going backwards undoes script 3 in reverse: for User and Note the order is Note, Notes, User,
  // Users.
  for (auto it = systemClasses.rbegin(); it != systemClasses.rend(); ++it) {
    // The added "s" must match the way StartupClassesInitScript forms the second name, or that
    // class would stay on the global object.
    for (const std::string& name : {*it, *it + "s"}) {
      // The test leaves out a class that was not loaded; a bare assignment would create the
      // property with the value undefined.
      text += "if (typeof globalThis." + name + " !== \"undefined\") globalThis." + name + " = undefined;\r\n";
    }
  }
  return text;
}

std::vector<std::pair<std::string, std::string>> StartupJoinDescriptions() {
  std::vector<std::pair<std::string, std::string>> out;
  for (const char* name : {"join", "joinLeft", "joinRight", "joinFull"}) {
    out.emplace_back(name, std::string(name) + "( dataClass: any /*__class*/, alias?: string ): __Query");
  }
  return out;
}

// Starts from the join descriptions, so a join added there appears here too; `insert` and `update`
// follow them, which makes six pairs.
std::vector<std::pair<std::string, std::string>> StartupQueryDescriptions() {
  std::vector<std::pair<std::string, std::string>> out = StartupJoinDescriptions();
  out.emplace_back("insert", "insert( ...fields: (string|__field)[] ): __Query");
  out.emplace_back("update", "update( ...fields: (string|__field)[] ): __Query");
  return out;
}

}  // namespace velmoran
