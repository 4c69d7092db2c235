// A sequence generator and a list of them for the tests: the generator answers its own
// fields and keeps no script object (a test that needs one keeps it in a derived class, which
// sees the script handles); the list holds the generators given.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/base/interfaced_object.h"
#include "common/model/generator_interface.h"

namespace velmoran::test {

class TGeneratorStub : public TInterfacedObject, public virtual IGenerator {
public:
  explicit TGeneratorStub(std::string name, std::string code = {}) : Name(std::move(name)), Code(std::move(code)) {}
  std::string GetID() override { return ID; }
  std::string GetName() override { return Name; }
  void SetName(const std::string& value) override { Name = value; }
  std::string GetCode() override { return Code; }
  void SetCode(const std::string& value) override { Code = value; }
  int32_t GetStart() override { return Start; }
  void SetStart(int32_t value) override { Start = value; }
  int32_t GetIncrement() override { return Increment; }
  void SetIncrement(int32_t value) override { Increment = value; }
  Variant NextValue() override { return Variant(Start += Increment); }
  RefPtr<Tv8JsObject> GetJsObject() override { return nullptr; }
  void SetJsObject(Tv8JsObject*) override {}

  std::string ID, Name, Code;
  int32_t Start = 0, Increment = 1;
};

class TFakeGenerators : public TInterfacedObject, public virtual IGenerators {
public:
  TFakeGenerators() = default;
  // Generators of these names and codes, in order.
  explicit TFakeGenerators(const std::vector<std::pair<std::string, std::string>>& namesAndCodes) {
    for (const auto& [name, code] : namesAndCodes) Items.emplace_back(New<TGeneratorStub>(name, code));
  }
  int32_t Count() const override { return static_cast<int32_t>(Items.size()); }
  RefPtr<IGenerator> Get(int32_t index) const override { return Items.at(static_cast<size_t>(index)); }
  RefPtr<IGenerator> GetByID(const std::string& id) const override {
    for (const RefPtr<IGenerator>& item : Items)
      if (item->GetID() == id) return item;
    return nullptr;
  }
  RefPtr<IGenerator> GetByName(const std::string& name) const override {
    for (const RefPtr<IGenerator>& item : Items)
      if (item->GetName() == name) return item;
    return nullptr;
  }

  std::vector<RefPtr<IGenerator>> Items;
};

// A list of generators of these names and codes.
inline RefPtr<TFakeGenerators> GeneratorsOf(const std::vector<std::pair<std::string, std::string>>& namesAndCodes) {
  return RefPtr<TFakeGenerators>(New<TFakeGenerators>(namesAndCodes));
}

}  // namespace velmoran::test
