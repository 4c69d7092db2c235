// A stand-in for a script context, for the tests of the layers below the binding: while it
// lives it is a live context (common/base/live_script_contexts.h) at an address of its own,
// under an id that no engine gives (negative). Objects put into it (Attach, or js_context with
// Context()) reach it with their strong/weak switches, seals and member reads and writes: it
// records every one, keeps written members in its own table and answers reads from it, and
// answers the session set in it as its current one.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/base/live_script_contexts.h"
#include "common/base/script_context_link.h"
#include "common/base/v8_object.h"

namespace velmoran::test {

// A stand-in for a script instance: any address that is not null serves, since only the
// context looks behind it.
inline void* FakeInstance() {
  static int cell = 0;
  return &cell;
}

class FakeScriptBinding : private IScriptContextLink {
public:
  struct Switch {
    Tv8Object* object;
    bool strong;
  };

  FakeScriptBinding() : fId(--sLastId) { TLiveScriptContexts::Enter(Context(), fId, this); }
  ~FakeScriptBinding() { TLiveScriptContexts::Leave(Context()); }
  FakeScriptBinding(const FakeScriptBinding&) = delete;
  FakeScriptBinding& operator=(const FakeScriptBinding&) = delete;

  // The address under which the stand-in is a live context; never dereferenced.
  Tv8Context* Context() noexcept { return reinterpret_cast<Tv8Context*>(&fAddress); }
  // Puts the object into the stand-in with a script instance (FakeInstance).
  void Attach(Tv8Object* obj) {
    obj->js_context(Context());
    obj->js_instance(FakeInstance());
  }

  // The switches written as "+<name>" (strong) and "-<name>" (weak), naming each object by
  // the names given (objects without a name as "?").
  std::vector<std::string> Switches(const std::map<Tv8Object*, std::string>& names) const {
    std::vector<std::string> out;
    for (const Switch& s : switches) {
      auto it = names.find(s.object);
      out.push_back((s.strong ? "+" : "-") + (it == names.end() ? std::string("?") : it->second));
    }
    return out;
  }

  std::vector<Switch> switches;
  std::vector<Tv8Object*> seals;
  // The session the stand-in answers as its current one.
  TSessionBase* session = nullptr;
  std::vector<std::pair<Tv8Object*, std::string>> reads;
  std::vector<std::pair<Tv8Object*, std::string>> writes;
  std::map<std::pair<Tv8Object*, std::string>, Variant> members;

private:
  TSessionBase* CurrentSession() const noexcept override { return session; }
  void SwitchInstance(Tv8Object* obj, bool strong) noexcept override { switches.push_back({obj, strong}); }
  void SealInstance(Tv8Object* obj) noexcept override { seals.push_back(obj); }
  Variant GetMember(Tv8Object* obj, const std::string& name) override {
    reads.emplace_back(obj, name);
    auto it = members.find({obj, name});
    return it == members.end() ? Variant() : it->second;
  }
  void SetMember(Tv8Object* obj, const std::string& name, const Variant& value) override {
    writes.emplace_back(obj, name);
    members[{obj, name}] = value;
  }
  // A member is a function when it holds a script function handle.
  bool FunctionMember(Tv8Object* obj, const std::string& name) override {
    return GetMember(obj, name).Type() == varJsFunction;
  }

  static inline int32_t sLastId = 0;
  char fAddress = 0;
  int32_t fId;
};

}  // namespace velmoran::test
