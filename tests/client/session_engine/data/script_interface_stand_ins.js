// Stand-ins for the script interface that the start-up scripts of a context build on: the
// native base classes, the global objects and the registration functions. They record what
// the start-up scripts do with them in globalThis.standIn. The folder of the stand-in
// modules is globalThis.standInDir: "class:<name>" is <name>.mjs there,
// "velmoran:<name>" is <name>.mjs as well (the container's is written when missing).
(() => {
  const fs = require('fs');
  const log = [];
  globalThis.standIn = { log, highPriority: 0, logged: [], alerts: [], errors: [], registered: [] };

  globalThis.AttributeSpace = class AttributeSpace {};
  globalThis.Attribute = class Attribute {};
  // The joins of data classes and queries answer what they were asked.
  class Joins {
    __join(c) { return ['join', c]; }
    __joinLeft(c) { return ['joinLeft', c]; }
    __joinRight(c) { return ['joinRight', c]; }
    __joinFull(c) { return ['joinFull', c]; }
  }
  globalThis.__class = class __class extends Joins {};
  globalThis.__field = class __field {
    constructor(dataClass, fieldIndex, fieldSource, fieldDatabaseName, fieldName, fieldParent) {
      Object.assign(this, { dataClass, fieldIndex, fieldSource, fieldDatabaseName, fieldName, fieldParent });
    }
  };
  globalThis.__record = class __record {};
  globalThis.__records = class __records {};
  globalThis.__app = class __app {
    static __instances = [];
    __isetV(index, value, type) { (this.set ??= []).push([index, value, type]); }
    static __runOnServer(id, name, args, wait) { return globalThis.standIn.serverAnswer(id, name, args, wait); }
    static async __runOnServerAsync(id, name, args, wait) { return globalThis.standIn.serverAnswer(id, name, args, wait); }
  };
  globalThis.__apps = class __apps {};
  globalThis.__grantee = class __grantee {};
  globalThis.__grantees = class __grantees {};
  globalThis.__query = class __query extends Joins {};
  for (const name of ['UINavigationNodes', 'Storages', 'Generators', 'DocumentFiles', 'Attributes'])
    globalThis[name] = class { constructor(...items) { items.forEach((v, i) => { this[i] = v; }); this.length = items.length; } };
  for (const name of ['__class', '__record', '__app', '__grantee', '__query'])
    globalThis['__register_class_derived_from_' + name] = (parent, className, cls) =>
      globalThis.standIn.registered.push(className + ':' + cls.name);

  globalThis.App = class App extends __app {
    static id = { fieldIndex: 0 };
    static name = { fieldIndex: 1 };
    static label = { fieldIndex: 2 };
    static description = { fieldIndex: 3 };
    static localization = { __: (key) => globalThis.standIn.translate(key) };
  };
  globalThis.Velmoran = {
    safeMode: true,
    set jsHighPriority(on) { globalThis.standIn.highPriority += on ? 1 : -1; },
    get jsHighPriority() { return globalThis.standIn.highPriority > 0; },
    logError(msg) { globalThis.standIn.logged.push(msg); },
    downloadDataClass(request, parent, d) {
      d.__path = globalThis.standInDir + '/' + request + '.mjs';
      return fs.existsSync(d.__path);
    },
    downloadModule(kind, scheme, request, parent, d) {
      d.__path = globalThis.standInDir + '/' + request + '.mjs';
      // Every context imports the container; a folder without a module of its own gets one.
      if (request === 'System.Internals.Container' && !fs.existsSync(d.__path))
        fs.writeFileSync(d.__path, 'export class Container {}\n');
      d.__class = request;
      return fs.existsSync(d.__path);
    },
  };
  globalThis.OS = {};
  globalThis.Environment = { localStorage: 'local', sessionStorage: 'session', serverStorage: 'server' };
  globalThis.__file = {};
  globalThis.__path = {};
  globalThis.Management = {};
  globalThis.UI = {
    messages: { addError(msg) { globalThis.standIn.errors.push(msg); } },
    alert(text) { globalThis.standIn.alerts.push(text); },
    confirm(text) { return 'confirm:' + text; },
    prompt(text, defaultInput) { return 'prompt:' + text + ':' + defaultInput; },
    toastNotify(title, text) { return 'toast:' + title + ':' + text; },
  };
})();
