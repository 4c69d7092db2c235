// TClassTemplate: one script class backed by a native class: its script and native names,
// the engine's class template and the class record the v8 library keeps a pointer to, its
// constructor and member templates, and the TypeScript text that describes the class.
//
// This is the untyped part. The typed class template over a native class T, with the fluent
// registration interface (New, Function, StaticFunction, Property, StaticProperty,
// NamedProperty, IndexedProperty, Const, Inherits, the ...Description setters, TypeDefine(s),
// Sealable) is TClassTemplateOf<T> in client/marshalling/class_template_of.h; its member
// families are defined in their own headers there (see client/binding/member_templates.h).
//
// A template's engine class template must not change once a context may have instantiated it
// (the engine would abort): every member registration first calls RequireOpen, which raises
// a clear error naming the class instead. Templates made later (also those of classes that
// scripts derive from native ones) stay open until the next context is made or until an
// object is wrapped with them.
//
// Lifetime: counted; the engine's class list holds one reference. A wrapped native object
// holds one extra reference of its own while its script instance lives.
//
// Threads: everything on the engine's thread; class ids are taken atomically.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "client/binding/templates/member_templates.h"
#include "client/binding/handles/script_handles.h"
#include "common/base/interfaced_object.h"
#include "common/base/v8_object.h"
#include "engine_bridge/v8_api.h"

namespace velmoran {

class Tv8Context;
class Tv8Engine;

class TClassTemplate : public TInterfacedObject {
public:
  // name: the script name (the native name when empty); impl_name: the native class name;
  // native: the native class itself, as the engine finds its templates by type.
  TClassTemplate(Tv8Engine* engine, std::string name, std::string impl_name, const std::type_info& native);
  ~TClassTemplate() override;

  Tv8Engine* Engine() const noexcept { return _engine; }
  v8bridge::V8Isolate Isolate() const noexcept { return _isolate; }
  const std::string& Name() const noexcept { return _name; }
  const std::u16string& Name16() const noexcept { return _name16; }
  const std::string& ImplName() const noexcept { return _impl_name; }
  // The native class whose objects the template shows (for a class derived in script: the
  // native class it derives from).
  std::type_index NativeType() const noexcept { return fNative; }
  int32_t Index() const noexcept { return _index; }
  void Index(int32_t index) noexcept { _index = index; }
  bool IsSealable() const noexcept { return _sealable; }
  v8bridge::TClassTemplateClassData* ClassData() noexcept { return &_class_data; }
  const v8bridge::TClassTemplateClassData* ClassData() const noexcept { return &_class_data; }
  // The engine class template (nil until New; nil for classes derived in script).
  v8bridge::V8ClassTemplate V8Template() const noexcept;
  // The parent's template (the one the class record's _base belongs to), or nil.
  TClassTemplate* Parent() const noexcept { return _parent; }
  TClassConstructorTemplate* Constructor() const noexcept { return _constructor.get(); }
  // Script constructor of a class derived in script, and the data object it was given.
  Tv8JsObject* JsClassConstructor() const noexcept { return _js_class_constructor.get(); }
  Tv8Object* JsClassDataClass() const noexcept { return _js_class_dataClass; }

  // Whether obj is an object of this template's native class (or of a subclass of it).
  virtual bool IsInstance(TObject* obj) const noexcept = 0;
  // Whether this template's native class derives from (or is) the other's.
  bool DerivesFrom(const TClassTemplate& other) const noexcept { return other.CatchesPointerOf(*this); }
  // The pair behind DerivesFrom: throws a nil pointer of the native class; answers whether a
  // pointer that other throws is caught as one of this native class.
  [[noreturn]] virtual void ThrowPointer() const = 0;
  virtual bool CatchesPointerOf(const TClassTemplate& other) const noexcept = 0;

  // Raises, naming the class and the member, once the engine class template may have been
  // instantiated (a context was made after it, or an object was wrapped with it).
  void RequireOpen(const std::string& member) const;
  bool IsOpen() const noexcept;

  // Members of the lists.
  const std::vector<std::unique_ptr<TClassFunctionTemplate>>& Functions() const noexcept { return _functions; }
  const std::vector<std::unique_ptr<TClassStaticFunctionTemplate>>& StaticFunctions() const noexcept {
    return _static_functions;
  }
  const std::vector<std::unique_ptr<TClassPropertyTemplate>>& Properties() const noexcept { return _properties; }
  const std::vector<std::unique_ptr<TClassPropertyTemplate>>& StaticProperties() const noexcept {
    return _static_properties;
  }
  const std::vector<std::unique_ptr<TClassPropertyTemplate>>& NamedProperties() const noexcept {
    return _named_properties;
  }
  const std::vector<std::unique_ptr<TClassPropertyTemplate>>& IndexedProperties() const noexcept {
    return _indexed_properties;
  }
  const std::vector<std::string>& TypeDefines() const noexcept { return _additiona_type_defines; }

  // The first member of that name in the matching list, or nil.
  TClassFunctionTemplate* GetFunction(const std::string& name) const noexcept;
  TClassStaticFunctionTemplate* GetStaticFunction(const std::string& name) const noexcept;
  TClassPropertyTemplate* GetProperty(const std::string& name) const noexcept;
  TClassPropertyTemplate* GetStaticProperty(const std::string& name) const noexcept;

  // Gives a native object its script instance of this class, bound to the context: nothing
  // for nil or for an object that has one already. strong: the instance is never weak; owner:
  // the engine's collection frees the native side (ObjectFreeCallback).
  void NewV8AndWrap(Tv8Context* context, Tv8Object* obj, bool strong, bool owner);
  // The free callback of the class record: the engine collected obj's script instance.
  static void ObjectFreeCallback(v8bridge::ExternalObject obj);

  // TypeScript class text (CR LF line ends); declare replaces export.
  std::string GenerateTypeDeclaration(bool is_export, bool declare) const;
  // The type of the elements of a class with indexed access, declared as its numeric index
  // signature: what its iterator yields ("[Symbol.iterator](): Iterator<T>" among its
  // declarations), else "any".
  std::string IndexedElementType() const;
  // Whether its declarations promise an iterator ("[Symbol.iterator](): Iterator<T>").
  bool DeclaresIterator() const { return !DeclaredIteratedType().empty(); }
  // TypeScript interface text of the instance properties, all optional.
  std::string GenerateInterfaceDeclaration(const std::vector<std::string>& exclude,
                                           const std::vector<std::string>& additional,
                                           const std::vector<std::string>& omit, bool include_readonly,
                                           bool is_export, bool declare) const;
  // A short outline for diagnostics.
  std::string ToString() const;

  // The untyped steps of the fluent interface (TClassTemplateOf<T> returns itself).
  void AppendFunction(std::unique_ptr<TClassFunctionTemplate> member);
  void AppendStaticFunction(std::unique_ptr<TClassStaticFunctionTemplate> member);
  void AppendProperty(std::unique_ptr<TClassPropertyTemplate> member);
  void AppendStaticProperty(std::unique_ptr<TClassPropertyTemplate> member);
  // Named and indexed access also make the class unsealable.
  void AppendNamedProperty(std::unique_ptr<TClassPropertyTemplate> member);
  void AppendIndexedProperty(std::unique_ptr<TClassPropertyTemplate> member);
  void SetFunctionDescription(const std::string& name, const std::string& desc);
  void SetStaticFunctionDescription(const std::string& name, const std::string& desc);
  void SetPropertyDescription(const std::string& name, const std::string& desc);
  void AddTypeDefine(const std::string& line) { _additiona_type_defines.push_back(line); }
  void SetSealable(bool sealable) noexcept { _sealable = sealable; }
  // Makes the script class a subclass of the parent's.
  void SetParent(TClassTemplate* parent);
  // New is called once per class: raises "Exposed object can have only one constructor"
  // when the engine class template exists already.
  void RequireNoConstructor() const;
  // The common part of every New: the creation callback, argument count and the constructor
  // template go into the class record, then the engine class template is made.
  void InitConstructor(std::unique_ptr<TClassConstructorTemplate> constructor, void* new_callback,
                       int32_t args_count);
  // Takes the identity of a class derived in script from `from`: its ids, the parent's
  // record as _base, the script constructor and data object, the sealable flag.
  void InitDerived(const TClassTemplate& from, TClassTemplate* parent, RefPtr<Tv8JsObject> js_constructor,
                   Tv8Object* data_class);

  // Drops the script constructor of a class derived in script (its context goes).
  void ForgetScriptConstructor() noexcept;

  // The next class id (the first handed out is 2).
  static int32_t NextClassId() noexcept;
  // Frees what belongs to the engine (its class and function templates) while the engine
  // still lives; the engine calls it for every template it lists when it goes.
  virtual void DetachEngine() noexcept;

private:
  // The type the declared iterator yields; empty without one.
  std::string DeclaredIteratedType() const;

protected:
  // Gives obj the late-bound get and call of its context (Tv8Context::InvokeGet and
  // InvokeCall). Those convert through the value records, so the typed template supplies it.
  virtual void BindInvokeProcs(Tv8Object* obj) const = 0;
  friend class TClassConstructorTemplate;

  Tv8Engine* _engine;  // not owned
  v8bridge::V8Isolate _isolate;
  v8bridge::TClassTemplateClassData _class_data{};
  RefPtr<Tv8JsObject> _js_class_constructor;
  Tv8Object* _js_class_dataClass = nullptr;  // not counted
  TClassTemplate* _parent = nullptr;          // not counted: the engine's list holds it
  std::string _name;
  std::u16string _name16;  // what _class_data._name points at
  std::string _impl_name;
  std::type_index fNative;
  int32_t _index = 0;
  bool _sealable = true;
  // The engine template has been used to make an object.
  bool _instantiated = false;
  // How many contexts the engine had made when the engine template was made.
  int32_t _contexts_at_creation = 0;
  std::unique_ptr<TClassConstructorTemplate> _constructor;
  std::vector<std::unique_ptr<TClassFunctionTemplate>> _functions;
  std::vector<std::unique_ptr<TClassStaticFunctionTemplate>> _static_functions;
  std::vector<std::unique_ptr<TClassPropertyTemplate>> _properties;
  std::vector<std::unique_ptr<TClassPropertyTemplate>> _static_properties;
  std::vector<std::unique_ptr<TClassPropertyTemplate>> _named_properties;
  std::vector<std::unique_ptr<TClassPropertyTemplate>> _indexed_properties;
  std::vector<std::string> _additiona_type_defines;
};

}  // namespace velmoran
