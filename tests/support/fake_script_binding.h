// A stand-in for the script binding's entries of Tv8ObjectBinding, for the tests of the
// layers below the binding. While it lives it records every strong/weak switch and every
// member read and write, keeps written members in its own table and answers reads from it;
// the entries it replaced come back when it goes. One at a time.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/base/v8_object.h"

namespace velmoran::test {

class FakeScriptBinding {
public:
  struct Switch {
    Tv8Object* object;
    bool strong;
  };

  FakeScriptBinding() : fSaved(Tv8Object::Binding()) {
    current = this;
    Tv8Object::Binding() = Tv8ObjectBinding{&SwitchInstance, &GetMember, &SetMember};
  }
  ~FakeScriptBinding() {
    Tv8Object::Binding() = fSaved;
    current = nullptr;
  }
  FakeScriptBinding(const FakeScriptBinding&) = delete;
  FakeScriptBinding& operator=(const FakeScriptBinding&) = delete;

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
  std::vector<std::pair<Tv8Object*, std::string>> reads;
  std::vector<std::pair<Tv8Object*, std::string>> writes;
  std::map<std::pair<Tv8Object*, std::string>, Variant> members;

private:
  static void SwitchInstance(Tv8Object* obj, bool strong) noexcept { current->switches.push_back({obj, strong}); }
  static Variant GetMember(Tv8Object* obj, const std::string& name) {
    current->reads.emplace_back(obj, name);
    auto it = current->members.find({obj, name});
    return it == current->members.end() ? Variant() : it->second;
  }
  static void SetMember(Tv8Object* obj, const std::string& name, const Variant& value) {
    current->writes.emplace_back(obj, name);
    current->members[{obj, name}] = value;
  }

  static inline FakeScriptBinding* current = nullptr;
  Tv8ObjectBinding fSaved;
};

// A stand-in for a script instance: any address that is not null serves, since only the
// binding looks behind it.
inline void* FakeInstance() {
  static int cell = 0;
  return &cell;
}

}  // namespace velmoran::test
