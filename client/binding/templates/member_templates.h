// The non-generic bases of the member templates of a script class, and of global script
// functions. Each keeps the member's script name and its TypeScript declaration line (without
// the trailing semicolon; empty leaves the member out of the class's declaration). The typed
// families over value records derive from them in client/marshalling:
//   TClassConstructorTemplateOf<T, A...>          constructor_template.h
//   TClassFunctionTemplateOf<T, R, A...>          function_template_of.h
//   TClassStaticFunctionTemplateOf<T, R, A...>    static_function_template.h
//   TFunctionTemplateOf<R, A...>                  global_function_template.h
//   TClassPropertyTemplateOf<T, V>, TClassStaticPropertyTemplate<T, V>,
//   TClassNamedPropertyTemplate<T, V>, TClassIndexedPropertyTemplate<T, V>
//                                                 property_templates.h
// A trailing TRest<E> argument type makes the open-array form of a family (member_call.h).
//
// Registration records live inside these objects: the v8 library keeps their addresses for
// as long as the class's engine template exists, so a member template never moves (the
// class template owns it through a unique_ptr) and dies only with its class template.
//
// Threads: made and used on the engine's thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "common/base/v8_object.h"
#include "engine_bridge/v8_api.h"

namespace velmoran {

class Tv8Engine;
class TClassTemplate;

// Name and declaration of one member.
class TMemberTemplate {
public:
  TMemberTemplate(std::string name, std::string desc);
  virtual ~TMemberTemplate();
  TMemberTemplate(const TMemberTemplate&) = delete;
  TMemberTemplate& operator=(const TMemberTemplate&) = delete;

  const std::string& Name() const noexcept { return _name; }
  const std::string& Desc() const noexcept { return _desc; }
  void Desc(std::string desc) { _desc = std::move(desc); }
  // A member whose name begins "__" is callable but not enumerable.
  bool Hidden() const noexcept { return _name.rfind("__", 0) == 0; }

protected:
  std::string _name;
  std::u16string _name16;  // the text the registration record points at
  std::string _desc;
};

// Fills a method or function record: _reserved 0, _name the template's text, _data the
// template; the typed template fills the rest.
void InitFunctionRecord(v8bridge::TFunctionData& record, const std::u16string& name, void* data) noexcept;

// What instance and static methods share: the asynchronous flag, the registration record
// (the same layout for both) and the owning class template.
class TClassMethodTemplate : public TMemberTemplate {
public:
  // A bare template: a declaration only, registered nowhere.
  TClassMethodTemplate(TClassTemplate* owner, std::string name, std::string desc, bool async);
  bool Async() const noexcept { return _async; }
  TClassTemplate* Owner() const noexcept { return _owner; }
  v8bridge::TFunctionData* Record() noexcept { return &_func_data; }

protected:
  bool _async;
  v8bridge::TFunctionData _func_data{};
  TClassTemplate* _owner;  // not owned
};

// Instance method (element type of the class template's _functions).
class TClassFunctionTemplate : public TClassMethodTemplate {
public:
  TClassFunctionTemplate(TClassTemplate* owner, std::string name, std::string desc, bool async = false)
      : TClassMethodTemplate(owner, std::move(name), std::move(desc), async) {}
};

// Static method (element type of _static_functions).
class TClassStaticFunctionTemplate : public TClassMethodTemplate {
public:
  TClassStaticFunctionTemplate(TClassTemplate* owner, std::string name, std::string desc, bool async = false)
      : TClassMethodTemplate(owner, std::move(name), std::move(desc), async) {}
};

// Base of instance, static, named and indexed property templates (elements of _properties,
// _static_properties, _named_properties and _indexed_properties). Named and indexed access
// have an empty name.
class TClassPropertyTemplate : public TMemberTemplate {
public:
  TClassPropertyTemplate(TClassTemplate* owner, std::string name, std::string desc);
  TClassTemplate* Owner() const noexcept { return _owner; }

protected:
  TClassTemplate* _owner;  // not owned
};

// The constructor of a class: points at the owner's class record, into which New and the
// typed template write the creation callback, the argument count and types.
class TClassConstructorTemplate : public TMemberTemplate {
public:
  TClassConstructorTemplate(TClassTemplate* owner, std::string desc);
  TClassTemplate* Owner() const noexcept { return _owner; }

  // Ties a new native object to the script object that a script's `new` made: binds it to
  // the context, makes the script object its instance, gives it the late-bound get and call
  // and adds the reference that the script object holds. Nothing for a nil object.
  void Init(Tv8Context* context, Tv8Object* obj, void* instance) const;
  // When obj already has a script object in the context other than instance (the one made
  // for the call, which a native constructor may have taken already), makes that object the
  // value of the construction and answers true: instance stays without a native object.
  // False (and nothing done) otherwise.
  static bool GiveExistingInstance(Tv8Context* context, v8bridge::V8FunctionCallbackInfo info, Tv8Object* obj,
                                   void* instance);

protected:
  // Writes the code of argument slot i into the class record.
  void StoreArgType(size_t slot, int32_t code) noexcept;

  v8bridge::TClassTemplateClassData* _class_data;  // the owner's record
  TClassTemplate* _owner;                          // not owned
};

// A global script function (elements of the engine's _functions). The typed subclass fills
// _func and the types of the record and makes _v8_template; a declaration-only entry has
// none.
class TFunctionTemplate : public TMemberTemplate {
public:
  TFunctionTemplate(Tv8Engine* engine, std::string name, std::string desc);
  ~TFunctionTemplate() override;
  Tv8Engine* Engine() const noexcept { return _engine; }
  v8bridge::TFunctionData* Record() noexcept { return &_func_data; }
  v8bridge::V8FunctionTemplate V8Template() const noexcept { return _v8_template; }

protected:
  // Makes the engine function template of the record and, when install, puts it on the
  // engine's global object template under the name (refused once a context exists).
  void Register(bool install);

  Tv8Engine* _engine;  // not owned
  v8bridge::TFunctionData _func_data{};
  v8bridge::V8FunctionTemplate _v8_template = nullptr;
};

}  // namespace velmoran
