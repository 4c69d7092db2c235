// The script classes Generator and Generators over the session's sequence generators
// (client/session/lists/system_generators.h). A script names a generator by a class of its own
// name: the session's generator script declares, for each generator, a class of the
// generator's NAME derived from Generator and lists it under `generators`, so that
// `new generators.Invoice()` (or a class derived from it) wraps the generator "Invoice".
// Every script object of one name shares the one generator record of the session's list.
//
// Ownership: a Generator object holds its generator record. Threads: the engine's thread.
#pragma once

#include <string>

#include "common/base/v8_object.h"

namespace velmoran {

struct TScriptNative;
class TManagementJS;
class TSystemGenerator;
class Tv8Context;
class Tv8Engine;
template <class T>
class TClassTemplateOf;

// A wrapper per script object rather than the generator record itself: a native object has
// one script object per context, so a second class over one generator (a class derived from
// `generators.Invoice`) would be handed the first class's object.
class TSystemGeneratorJS : public Tv8Object {
public:
  explicit TSystemGeneratorJS(RefPtr<TSystemGenerator> generator);
  ~TSystemGeneratorJS() override;

  // The generator whose NAME is the class name; raises when the session has none.
  static TSystemGeneratorJS* _new(Tv8Context* context, const std::string& className);
  TSystemGenerator& Generator() const { return *fGenerator; }

private:
  RefPtr<TSystemGenerator> fGenerator;
};

void RegisterGeneratorChain(Tv8Engine& engine);
// The native class of Generators (kNative<TSystemGenerators>), given here so that the table's
// rows need not compile against the session's list.
extern const TScriptNative kGeneratorsNative;
// The member `generators` of Management (the session's list of generators), added to its class
// in its place of the chain.
void RegisterManagementGeneratorsMember(TClassTemplateOf<TManagementJS>& cls);
void RegisterGeneratorsChain(Tv8Engine& engine);

}  // namespace velmoran
