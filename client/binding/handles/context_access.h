// What the handles and the class templates reach of a script context and of its engine.
// Both lie above them in the binding's folder order (handles, templates, engine, debugger,
// async): these free functions are declared here, over the forward declarations, and defined
// with the context and the engine in client/binding/engine/, so that no file below engine/
// includes its headers. Each answers what the member of the same name answers.
//
// Threads: as the members they stand for (the context's thread).
#pragma once

#include <cstdint>
#include <string>

#include "common/base/base_interface.h"
#include "engine_bridge/v8_api.h"

namespace velmoran {

class TClassTemplate;
class TContextBoundList;
class Tv8Context;
class Tv8Engine;
class Tv8JsObject;
class Tv8Object;
class Tv8PromiseResolver;

// Of a context (Tv8Context's members Isolate, Handle, DeveloperMode, BoundHolders, NewObject,
// NewPromiseResolver and GetClassTemplate). The layer order: each is a free function of the
// engine's folder taking the context.
v8bridge::V8Isolate ContextIsolate(const Tv8Context* context) noexcept;
v8bridge::V8Context ContextHandle(const Tv8Context* context) noexcept;
bool ContextDeveloperMode(const Tv8Context* context) noexcept;
TContextBoundList& ContextBoundHolders(Tv8Context* context) noexcept;
RefPtr<Tv8JsObject> ContextNewObject(Tv8Context* context);
RefPtr<Tv8PromiseResolver> ContextNewPromiseResolver(Tv8Context* context);
TClassTemplate* ContextClassTemplate(const Tv8Context* context, Tv8Object* obj, TClassTemplate* defaultTemplate);

// Of an engine (Tv8Engine's members Isolate, GlobalTemplate, ContextsMade, RequireNoContext
// and PeekNextContextId). The layer order: each is a free function of the engine's folder
// taking the engine.
v8bridge::V8Isolate EngineIsolate(const Tv8Engine* engine) noexcept;
v8bridge::V8ObjectTemplate EngineGlobalTemplate(const Tv8Engine* engine) noexcept;
int32_t EngineContextsMade(const Tv8Engine* engine) noexcept;
void EngineRequireNoContext(const Tv8Engine* engine, const std::string& what);
int32_t EngineNextContextId();

}  // namespace velmoran
