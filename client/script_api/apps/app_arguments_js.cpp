/*
 * Exposes TApplicationArguments to scripts as an object whose keys are the arguments themselves.
 * The constructor binds a new bag to the script host found in its context; after that, reads,
 * writes and enumeration go straight to the bag, which holds all the state.
 */
#include "client/script_api/apps/app_arguments_js.h"

#include <string>
#include <vector>

#include "client/application/app/application_arguments.h"
#include "client/marshalling/class_template_of.h"
#include "client/script_api/chain/script_role.h"
#include "client/session/roles/script_host.h"

namespace velmoran {

namespace {

// Names the hidden property and the argument behind it, so the two cannot drift apart.
constexpr const char* kProtoName = "__proto__";

}  // namespace

void RegisterAppArgumentsChain(Tv8Engine& engine) {
  engine.GetClass<TApplicationArguments>("AppArguments")
      ->New([](Tv8Context* context, const std::string&, void*) { return New<TApplicationArguments>(FindScriptRole<TSessionScriptHost>(context)); })
      .NamedProperty<Variant>(
          [](Tv8Context*, TApplicationArguments* args, const std::string& name) { return args->Value(name); },
          [](Tv8Context*, TApplicationArguments* args, const std::string& name, const Variant& value) {
            args->Value(name, value);
          },
          [](Tv8Context*, TApplicationArguments* args) {
            // Names answers one Variant array, while the enumerator has to return texts, so the
            // elements are converted one by one in the order given.
            const Variant names = args->Names();
            std::vector<std::string> out;
            out.reserve(names.ArrayCount());
            for (size_t i = 0; i < names.ArrayCount(); ++i) out.push_back(names.Element(i).AsString());
            return out;
          },
          "[x: string | number | symbol]: any")
      .Property<Variant>(
          kProtoName, [](Tv8Context*, TApplicationArguments* args) { return args->Value(kProtoName); },
          [](Tv8Context*, TApplicationArguments* args, const Variant& value) { args->Value(kProtoName, value); });
}

}  // namespace velmoran
