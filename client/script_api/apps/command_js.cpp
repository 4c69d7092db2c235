/*
 * Lets scripts build commands and read their state. A constructor call runs from the New lambda to
 * TCommandJS::_new, which has TCommand::From read the descriptor and hands the result to the
 * script. The property getters then ask the native command on every access, so nothing is cached
 * here.
 */
#include "client/script_api/apps/command_js.h"

#include <string>
#include <utility>

#include "client/application/commands/command.h"
#include "client/application/ui/attributes/ui_script_values.h"
#include "client/records/contracts/record_session.h"
#include "client/script_api/chain/script_class_chain.h"
#include "client/script_api/chain/script_role.h"
#include "client/session/lists/icon_interface.h"

namespace velmoran {

TCommand* TCommandJS::_new(Tv8Context* context, const Variant& descriptor) {
  auto& session = ScriptRole<TRecordSession>(context);
  RefPtr<TCommand> made = TCommand::From(&session, nullptr, descriptor);
  // From gives null for a value it can't use. The refusal has to leave the method, since the next
  // line would otherwise hand over an empty pointer.
  if (!made) RaiseScriptRefusal("Command accepts a command descriptor object: new Command({ label, command, ... }).");
  return HandOverToScript(std::move(made));
}

void RegisterCommandChain(Tv8Engine& engine) {
  // The nullptr in the setter's place makes a property read-only. The getters return plain values,
  // even where the declared type also allows a function.
  ScriptClassOf<TCommand>(engine, "Command")
      .New<Variant>([](Tv8Context* context, const std::string&, void*,
                       const Variant& descriptor) { return TCommandJS::_new(context, descriptor); },
                    "constructor( dict: CommandIntf )")
      .Property<std::string>(
          "group", [](Tv8Context*, TCommand* command) { return command->Group(); }, nullptr, "group: string")
      .Property<std::string>(
          "label", [](Tv8Context*, TCommand* command) { return command->Label(); }, nullptr,
          "label: string | (()=>string)")
      .Property<std::string>(
          "shortcut", [](Tv8Context*, TCommand* command) { return command->Shortcut(); }, nullptr, "shortcut: string")
      .Property<std::string>(
          "icon",
          [](Tv8Context*, TCommand* command) {
            // Held in a RefPtr so that the icon outlives the call of Name().
            RefPtr<IIcon> icon = command->Icon();
            return icon ? icon->Name() : std::string();
          },
          nullptr, "icon: string")
      .Property<bool>(
          "visible", [](Tv8Context*, TCommand* command) { return command->IsVisible(); }, nullptr,
          "visible: boolean | (()=>boolean)")
      .Property<bool>(
          "enabled", [](Tv8Context*, TCommand* command) { return command->IsEnabled(); }, nullptr,
          "enabled: boolean | (()=>boolean)")
      .Property<bool>(
          "checked", [](Tv8Context*, TCommand* command) { return command->IsChecked(); }, nullptr,
          "checked: boolean | (()=>boolean)");
}

}  // namespace velmoran
