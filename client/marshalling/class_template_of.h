// TClassTemplateOf<T>: the class template of a native class T (a Tv8Object descendant) with
// the fluent registration interface. Every operation but the queries returns the template, so
// registrations chain:
//
//   engine.AddClass<TThing>("Thing")
//       .New<int32_t>(handler, "constructor(size: number)")
//       .Function<std::string, int32_t>("name", handler, "name(i: number): string")
//       .Function<int32_t>("countAsync", handler, "countAsync(): Promise<number>", kAsync)
//       .TypeDefine("readonly length: number");
//
// New comes first: every other member attaches to the engine class template that it makes.
// The member families are defined in their own headers, all included here:
//   New, Function, Inherits                      this header (constructor_template.h,
//                                                function_template_of.h)
//   StaticFunction                               static_function_template.h
//   Property, StaticProperty, NamedProperty,
//   IndexedProperty, Const                       property_templates.h
// (engine.Function for global functions: global_function_template.h.)
//
// A member registered after a context may have instantiated the class raises (see
// RequireOpen); a static or instance member without a handler is kept as a declaration
// only and never reaches the engine.
//
// Threads: the engine's thread.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "client/binding/templates/class_template.h"
#include "client/binding/templates/member_handlers.h"
#include "client/binding/engine/v8_engine.h"
#include "common/base/v8_object.h"

namespace velmoran {

template <class T>
class TDerivedClassRegistrationFunctionTemplate;

// The suffix Of: the non-generic base TClassTemplate holds the plain name, as C++ gives a
// class and a class template no common name.
template <class T>
class TClassTemplateOf : public TClassTemplate {
  static_assert(std::is_base_of_v<Tv8Object, T>, "script classes are Tv8Object descendants");

public:
  TClassTemplateOf(Tv8Engine* engine, const std::string& name);
  ~TClassTemplateOf() override;

  bool IsInstance(TObject* obj) const noexcept override { return dynamic_cast<T*>(obj) != nullptr; }
  [[noreturn]] void ThrowPointer() const override { throw static_cast<T*>(nullptr); }
  bool CatchesPointerOf(const TClassTemplate& other) const noexcept override;

  // The constructor, taking the arguments A... (a trailing TRest<E>: an open array).
  template <class... A>
  TClassTemplateOf& New(TConstructorHandler<T, A...> handler, const std::string& desc = std::string());
  // An instance method; with kAsync the handler is the first of three steps (TAsyncSteps) and
  // the script gets a promise.
  template <class R, class... A>
  TClassTemplateOf& Function(const std::string& name, TMethodHandler<T, R, A...> handler,
                             const std::string& desc = std::string());
  template <class R, class... A>
  TClassTemplateOf& Function(const std::string& name, TAsyncMethodHandler<T, R, A...> handler,
                             const std::string& desc, TAsyncMember async);
  // A static method (static_function_template.h), asynchronous with kAsync.
  template <class R, class... A>
  TClassTemplateOf& StaticFunction(const std::string& name, TStaticHandler<R, A...> handler,
                                   const std::string& desc = std::string());
  template <class R, class... A>
  TClassTemplateOf& StaticFunction(const std::string& name, TAsyncStaticHandler<R, A...> handler,
                                   const std::string& desc, TAsyncMember async);
  // An asynchronous member is registered with kAsync, never with a flag: a flag known only at
  // run time would build the asynchronous path into every member.
  template <class R, class... A>
  TClassTemplateOf& Function(const std::string&, TMethodHandler<T, R, A...>, const std::string&, bool) = delete;
  template <class R, class... A>
  TClassTemplateOf& StaticFunction(const std::string&, TStaticHandler<R, A...>, const std::string&, bool) = delete;
  // Properties (property_templates.h); a nil setter makes a read-only property.
  template <class V>
  TClassTemplateOf& Property(const std::string& name, TPropertyGetHandler<T, V> getter,
                             TPropertySetHandler<T, V> setter, const std::string& desc = std::string());
  template <class V>
  TClassTemplateOf& StaticProperty(const std::string& name, TStaticPropertyGetHandler<V> getter,
                                   TStaticPropertySetHandler<V> setter, const std::string& desc = std::string());
  template <class V>
  TClassTemplateOf& NamedProperty(TNamedPropertyGetHandler<T, V> getter, TNamedPropertySetHandler<T, V> setter,
                                  TNamedPropertyEnumHandler<T> enumerator, const std::string& desc = std::string());
  template <class V>
  TClassTemplateOf& IndexedProperty(TIndexedPropertyGetHandler<T, V> getter, TIndexedPropertySetHandler<T, V> setter,
                                    TIndexedPropertyLengthHandler<T> length, TIndexedPropertyDeleteHandler<T> deleter,
                                    const std::string& desc = std::string());
  template <class V>
  TClassTemplateOf& Const(const std::string& name, const V& value);
  // Makes the script class a subclass of the parent's (which has its own New).
  TClassTemplateOf& Inherits(TClassTemplate& parent);

  TClassTemplateOf& FunctionDescription(const std::string& name, const std::string& desc) {
    SetFunctionDescription(name, desc);
    return *this;
  }
  TClassTemplateOf& StaticFunctionDescription(const std::string& name, const std::string& desc) {
    SetStaticFunctionDescription(name, desc);
    return *this;
  }
  TClassTemplateOf& PropertyDescription(const std::string& name, const std::string& desc) {
    SetPropertyDescription(name, desc);
    return *this;
  }
  TClassTemplateOf& TypeDefine(const std::string& line) {
    AddTypeDefine(line);
    return *this;
  }
  TClassTemplateOf& TypeDefines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) AddTypeDefine(line);
    return *this;
  }
  TClassTemplateOf& Sealable(bool sealable) {
    SetSealable(sealable);
    return *this;
  }

  // The global function through which scripts register classes derived from this one.
  TDerivedClassRegistrationFunctionTemplate<T>* DerivedClassRegistration() const noexcept {
    return _derived_class_registration_function.get();
  }

protected:
  void BindInvokeProcs(Tv8Object* obj) const override;

private:
  // Makes the derived-class registration function after the engine template exists.
  void InstallDerivedClassRegistration();

  std::unique_ptr<TDerivedClassRegistrationFunctionTemplate<T>> _derived_class_registration_function;
};

}  // namespace velmoran

#include "client/marshalling/constructor_template.h"
#include "client/marshalling/derived_class_registration.h"
#include "client/marshalling/function_template_of.h"
#include "client/marshalling/late_bound_invoke.h"
#include "client/marshalling/property_templates.h"
#include "client/marshalling/static_function_template.h"

namespace velmoran {

template <class T>
TClassTemplateOf<T>::TClassTemplateOf(Tv8Engine* engine, const std::string& name)
    : TClassTemplate(engine, name, TObject::ClassNameOf(typeid(T)), typeid(T)) {}

template <class T>
TClassTemplateOf<T>::~TClassTemplateOf() {
  _derived_class_registration_function.reset();
}

template <class T>
bool TClassTemplateOf<T>::CatchesPointerOf(const TClassTemplate& other) const noexcept {
  try {
    other.ThrowPointer();
  } catch (T*) {
    return true;
  } catch (...) {
  }
  return false;
}

template <class T>
void TClassTemplateOf<T>::BindInvokeProcs(Tv8Object* obj) const {
  BindLateBoundInvoke(obj);
}

template <class T>
template <class... A>
TClassTemplateOf<T>& TClassTemplateOf<T>::New(TConstructorHandler<T, A...> handler, const std::string& desc) {
  std::unique_ptr<TClassConstructorTemplate> constructor(
      new TClassConstructorTemplateOf<T, A...>(this, std::move(handler), desc));
  void* callback = reinterpret_cast<void*>(&TClassConstructorTemplateOf<T, A...>::ObjectNewCallback);
  InitConstructor(std::move(constructor), callback, TClassConstructorTemplateOf<T, A...>::ArgsCount());
  InstallDerivedClassRegistration();
  return *this;
}

template <class T>
void TClassTemplateOf<T>::InstallDerivedClassRegistration() {
  // A class made after the engine's first context cannot add globals any more; scripts then
  // cannot derive from it through a registration function.
  if (_engine->ContextsMade() > 0) return;
  _derived_class_registration_function = std::make_unique<TDerivedClassRegistrationFunctionTemplate<T>>(this);
}

// Each member is made straight into the list's own pointer type: no pointer type per member.
template <class T>
template <class R, class... A>
TClassTemplateOf<T>& TClassTemplateOf<T>::Function(const std::string& name, TMethodHandler<T, R, A...> handler,
                                                   const std::string& desc) {
  RequireOpen(name);
  AppendFunction(std::unique_ptr<TClassFunctionTemplate>(
      new TClassFunctionTemplateOf<T, R, A...>(this, name, desc, std::move(handler))));
  return *this;
}

template <class T>
template <class R, class... A>
TClassTemplateOf<T>& TClassTemplateOf<T>::Function(const std::string& name,
                                                   TAsyncMethodHandler<T, R, A...> handler, const std::string& desc,
                                                   TAsyncMember async) {
  RequireOpen(name);
  AppendFunction(std::unique_ptr<TClassFunctionTemplate>(
      new TClassFunctionTemplateOf<T, R, A...>(this, name, desc, std::move(handler), async)));
  return *this;
}

template <class T>
TClassTemplateOf<T>& TClassTemplateOf<T>::Inherits(TClassTemplate& parent) {
  SetParent(&parent);
  return *this;
}

template <class T>
TClassTemplateOf<T>& Tv8Engine::AddClass(const std::string& name) {
  auto* tmpl = velmoran::New<TClassTemplateOf<T>>(this, name);
  RegisterClass(tmpl);
  return *tmpl;
}

template <class T>
TClassTemplateOf<T>* Tv8Engine::GetClass(const std::string& name) const {
  return static_cast<TClassTemplateOf<T>*>(GetClass(name));
}

}  // namespace velmoran

namespace velmoran {

template <class T>
TClassTemplateOf<T>* Tv8Context::GetClass(const std::string& name) const {
  return _engine->template GetClass<T>(name);
}

}  // namespace velmoran
