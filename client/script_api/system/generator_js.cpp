/*
 * Lets scripts read, change and advance the session's sequence generators. A single generator is
 * reached through a thin wrapper that forwards to the shared record, while the list is exposed as
 * the native list object itself. A wrapper comes from constructing a class whose name is looked up
 * in that list, or from the list's add and index operations, which wrap the record they get.
 * Wrappers hold no values of their own, so a change made through one shows through another over
 * the same record.
 */
#include "client/script_api/system/generator_js.h"

#include <utility>

#include "client/binding/engine/script_error.h"
#include "client/script_api/chain/script_class_chain.h"
#include "client/script_api/chain/script_class_row.h"
#include "client/script_api/management/management_js.h"
#include "client/script_api/chain/script_role.h"
#include "client/session/lists/system_generators.h"
#include "client/session/roles/caches_and_settings.h"

namespace velmoran {

namespace {

// A whole number that a script number holds exactly (|n| < 2^53) reaches scripts as a number,
// not as a BigInt; any other value as it is.
Variant ScriptNumber(const Variant& value) {
  // The bound is exclusive: 9007199254740991 becomes a double, while 9007199254740992 is returned
  // unchanged, because as a double it could not be told from 9007199254740993.
  constexpr int64_t kExact = int64_t{1} << 53;
  if (value.Type() != varInt64 && value.Type() != varUInt64) return value;
  // Large unsigned values must leave before the cast to signed below: 2^64 - 1 would turn into -1
  // there and pass the range check as a small number.
  if (value.Type() == varUInt64 && value.AsUInt64() >= static_cast<uint64_t>(kExact)) return value;
  const int64_t n = value.Type() == varUInt64 ? static_cast<int64_t>(value.AsUInt64()) : value.AsInt64();
  if (n <= -kExact || n >= kExact) return value;
  return Variant(static_cast<double>(n));
}

// Makes a new wrapper at each call, so reading the same index twice gives two wrappers that share
// one record. A null generator gives an empty reference.
RefPtr<TSystemGeneratorJS> Wrap(TSystemGenerator* generator) {
  return generator ? RefPtr<TSystemGeneratorJS>(New<TSystemGeneratorJS>(RefPtr<TSystemGenerator>(generator)))
                   : RefPtr<TSystemGeneratorJS>();
}

}  // namespace

TSystemGeneratorJS::TSystemGeneratorJS(RefPtr<TSystemGenerator> generator) : fGenerator(std::move(generator)) {}

TSystemGeneratorJS::~TSystemGeneratorJS() = default;

// The extern declaration in the header gives this constant external linkage; a constexpr at
// namespace scope would otherwise be visible in this source file only.
constexpr TScriptNative kGeneratorsNative = kNative<TSystemGenerators>;

TSystemGeneratorJS* TSystemGeneratorJS::_new(Tv8Context* context, const std::string& className) {
  RefPtr<TSystemGenerators> generators = ScriptRole<TSessionCachesAndSettings>(context).GetSystemGenerators();
  // A session without a list, a name the list does not know and an entry of another type all end
  // as null here, so the one check below covers the three cases.
  auto* generator = dynamic_cast<TSystemGenerator*>(generators ? generators->GetByName(className).get() : nullptr);
  if (!generator)
    throw Exception("Generator " + className +
                    " does not exist. If you have just created or modified this generator, please restart the "
                    "application.");
  return New<TSystemGeneratorJS>(RefPtr<TSystemGenerator>(generator));
}

void RegisterGeneratorChain(Tv8Engine& engine) {
  using G = TSystemGeneratorJS;
  // The accessors go straight to the record, so an assignment takes effect there at once and
  // isChanged, save and cancel act on what all wrappers of that record share. A null setter, as
  // for isChanged, leaves the property without a way to assign it.
  ScriptClassOf<G>(engine, "Generator")
      .New([](Tv8Context* context, const std::string& className, void*) { return G::_new(context, className); })
      .Property<std::string>(
          "name", [](Tv8Context*, G* g) { return g->Generator().GetName(); },
          [](Tv8Context*, G* g, const std::string& value) { g->Generator().SetName(value); }, "name: string")
      .Property<int32_t>(
          "startWith", [](Tv8Context*, G* g) { return g->Generator().GetStart(); },
          [](Tv8Context*, G* g, const int32_t& value) { g->Generator().SetStart(value); }, "startWith: number")
      .Property<int32_t>(
          "incrementBy", [](Tv8Context*, G* g) { return g->Generator().GetIncrement(); },
          [](Tv8Context*, G* g, const int32_t& value) { g->Generator().SetIncrement(value); },
          "incrementBy: number")
      .Property<std::string>(
          "code", [](Tv8Context*, G* g) { return g->Generator().GetCode(); },
          [](Tv8Context*, G* g, const std::string& value) { g->Generator().SetCode(value); }, "code: string")
      .Property<bool>(
          "isChanged", [](Tv8Context*, G* g) { return g->Generator().IsChanged(); }, nullptr, "isChanged: boolean")
      .Function<void>("delete", [](Tv8Context*, G* g) { g->Generator().Delete(); }, "delete(): void")
      .Function<void>("save", [](Tv8Context*, G* g) { g->Generator().Save(); }, "save(): void")
      .Function<void>("cancel", [](Tv8Context*, G* g) { g->Generator().Cancel(); }, "cancel(): void")
      .Function<void, int32_t>(
          "reset", [](Tv8Context*, G* g, const int32_t& toValue) { g->Generator().Reset(toValue); },
          "reset(toValue: number): void")
      .Function<Variant>("nextValue", [](Tv8Context*, G* g) { return ScriptNumber(g->Generator().NextValue()); },
                         "nextValue(): any");
}

void RegisterGeneratorsChain(Tv8Engine& engine) {
  ScriptClassOf<TSystemGenerators>(engine, "Generators")
      .New([](Tv8Context*, const std::string&, void*) -> TSystemGenerators* {
        // The refusal leaves by raising, which is why this lambda has a return type but no return
        // statement.
        RaiseScriptRefusal("Cannot create \"Generators\" object on its own. Use Management.Generators instead.");
      })
      .Function<RefPtr<TSystemGeneratorJS>>(
          "add",
          [](Tv8Context*, TSystemGenerators* list) {
            // The reference returned by Add lives until the end of this statement, by which time
            // the wrapper has taken its own.
            return Wrap(static_cast<TSystemGenerator*>(list->Add().get()));
          },
          "add(): Generator")
      .Function<void, int32_t>("delete", [](Tv8Context*, TSystemGenerators* list, const int32_t& index) {
        // An index outside the list is ignored without an error: with three generators, 0 to 2
        // delete and -1 or 3 do nothing.
        if (index >= 0 && index < list->Count()) list->Delete(index);
      })
      .IndexedProperty<RefPtr<TSystemGeneratorJS>>(
          [](Tv8Context*, TSystemGenerators* list, int32_t index) {
            // The range is checked before the list is asked, and an index outside it yields an
            // empty reference instead of raising.
            return Wrap(index >= 0 && index < list->Count() ? list->GetGenerator(index) : nullptr);
          },
          nullptr, [](Tv8Context*, TSystemGenerators* list) { return list->Count(); },
          [](Tv8Context*, TSystemGenerators* list, int32_t index) {
            // Deleting by index keeps to the same bounds as the delete function above.
            if (index >= 0 && index < list->Count()) list->Delete(index);
          });
}

void RegisterManagementGeneratorsMember(TClassTemplateOf<TManagementJS>& cls) {
  // The list is looked up through the context at each read and not kept here, so the member
  // follows the session of the context that asks.
  cls.StaticProperty<RefPtr<TSystemGenerators>>(
      "generators",
      [](Tv8Context* context) { return ScriptRole<TSessionCachesAndSettings>(context).GetSystemGenerators(); },
      nullptr, "static readonly generators: Generators");
}

}  // namespace velmoran
