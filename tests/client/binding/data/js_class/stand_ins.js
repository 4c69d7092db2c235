// Stand-ins for what generated data-class scripts use: the native record and collection
// classes with the accessors they call, the start-up script's derived classes, the base
// script's AttributeRawType and __safeBoolToString, the registration functions and the
// module loader's importFromCache. Every accessor call and registration is recorded.
'use strict';
globalThis.calls = [];
globalThis.registered = [];
globalThis.modules = {};

globalThis.AttributeRawType = {
  Empty: 0, Integer: 3, Integer64: 20, AnsiString: 256, String: 258, Double: 5, Currency: 6, Date: 7,
  Boolean: 11, Object: 73, ByteArray: 8209,
};
globalThis.__safeBoolToString = (v) =>
  (typeof v === 'string' || v instanceof String) ? (v == 'T' || v == '1' ? 'T' : 'F') : (Boolean(v) ? 'T' : 'F');
globalThis.ObjectLocalization = class { constructor(name) { this.name = name; } };
globalThis.Attributes = class { constructor(...items) { this.items = items; } };
globalThis.performLocalization = (localization, literals) => localization.name + ':' + literals.join('');

globalThis.__class = class {
  constructor(name, jsName, alias, parent) {
    this.classDatabaseName = name; this.className = jsName; this.alias = alias; this.classParent = parent;
  }
};
globalThis.__Class = class extends __class {};
globalThis.__field = class {
  constructor(dataClass, index, source, databaseName, name, parent) {
    this.dataClass = dataClass; this.fieldIndex = index; this.fieldSource = source;
    this.fieldDatabaseName = databaseName; this.fieldName = name; this.fieldParent = parent;
  }
};
globalThis.__Field = class extends __field {};

const recordBase = () => class {
  constructor(dataClass) { this.boundClass = dataClass; this.values = {}; }
  __getV(i) { calls.push(['__getV', i]); return this.values[i]; }
  __setV(i, v, type) { calls.push(['__setV', i, v, type]); this.values[i] = v; }
  __getL(i) { calls.push(['__getL', i]); return this.values[i]; }
  __setL(i, v) { calls.push(['__setL', i, v]); this.values[i] = v; }
  __getD(i) { calls.push(['__getD', i]); return 'details ' + i; }
};
const listBase = () => class { constructor(dataClass) { this.boundClass = dataClass; } };
const natives = [];
for (const [native, derived] of [['record', 'Record'], ['app', 'App'], ['grantee', 'Grantee'], ['log', '']]) {
  globalThis['__' + native] = recordBase();
  globalThis['__' + native + 's'] = listBase();
  if (derived) {
    globalThis['__' + derived] = class extends globalThis['__' + native] {};
    globalThis['__' + derived + 's'] = class extends globalThis['__' + native + 's'] {};
  }
  natives.push('__' + native, '__' + native + 's');
}
for (const native of natives) {
  globalThis['__register_class_derived_from_' + native] = (...args) => registered.push([native, ...args.map(
      (a) => typeof a === 'function' ? 'class ' + a.name : a instanceof __class ? 'dataClass ' + a.classDatabaseName : a)]);
}

globalThis.importFromCache = (specifier) => {
  if (!(specifier in modules)) throw new Error('not loaded: ' + specifier);
  return modules[specifier];
};
