/*
 * Builds the commands of an attribute from fixed texts or from script objects, and runs them. From
 * turns a script array into a list and, given a session, makes a command of each plain object
 * through the constructor that reads its members. Texts are settled at construction, while a
 * function given for the enabled state is kept and asked again by IsEnabled. Script calls use
 * _this as receiver; it is not counted, so the owner must still be alive when a command is asked
 * or run.
 */
#include "client/application/ui/attributes/ui_attribute_command.h"

#include "client/application/ui/attributes/ui_script_values.h"
#include "client/binding/engine/type_helper.h"
#include "client/marshalling/script_calls.h"
#include "client/session/roles/script_host.h"
#include "common/base/var_utils.h"
#include "platform/exception.h"

namespace velmoran {

TUIAttributeCommand::TUIAttributeCommand(TSessionBase* session, Tv8Object* self, const std::string& label,
                                         const std::string& icon, const std::string& shortcut, Tv8Callable* execute)
    : Tv8Object(session), _this(self), _label(label), _icon(icon), _shortcut(shortcut) {
  HoldScriptValue(_funcExecute, execute);
}

TUIAttributeCommand::TUIAttributeCommand(TSessionBase* session, Tv8Object* self, Tv8JsObject* command)
    : Tv8Object(session), _this(self) {
  auto text = [&](const char* name) {
    Variant value = ScriptMember(command, name);
    if (Tv8Callable* function = ScriptFunctionOf(value))
      value = function->CallAsFunction<Variant>(_this, nullptr, nullptr);
    return V2Str(value);
  };
  _name = text("name");
  _label = text("label");
  _icon = text("icon");
  _shortcut = text("shortcut");
  const Variant execute = ScriptMember(command, "command");
  // An object with the label "Copy" and no function raises, while one with neither label nor
  // function gives a command whose Execute does nothing.
  if (Tv8Callable* function = ScriptFunctionOf(execute)) {
    HoldScriptValue(_funcExecute, function);
  } else if (!_label.empty()) {
    throw Exception(kCommandNotFunctionText);
  }
  const Variant enabled = ScriptMember(command, "enabled");
  if (Tv8Callable* function = ScriptFunctionOf(enabled)) {
    // The flag must be false for IsEnabled to reach the function; with the default true it would
    // return before asking.
    _isEnabled = false;
    HoldScriptValue(_funcIsEnabled, function);
  } else if (!VarIsClear(enabled)) {
    // A clear value does not get here and leaves the default, true.
    _isEnabled = V2Bool(enabled, false);
  }
}

TUIAttributeCommand::~TUIAttributeCommand() {
  HoldScriptValue(_funcExecute, nullptr);
  HoldScriptValue(_funcIsEnabled, nullptr);
}

bool TUIAttributeCommand::IsEnabled(const Variant& self) {
  if (_isEnabled) return true;
  if (!_funcIsEnabled) return false;
  return V2Bool(_funcIsEnabled->CallAsFunction<Variant, Variant>(_this, self, nullptr, nullptr), false);
}

void TUIAttributeCommand::Execute(const Variant& self, TSuccessCallback<Variant> onSuccess, TErrorCallback onError) {
  if (!_funcExecute) return;
  // The local reference keeps the function alive during the call, even if the script leads to an
  // Assign that replaces _funcExecute.
  RefPtr<Tv8Callable> function = _funcExecute;
  function->CallAsFunction<Variant, Variant>(_this, self, std::move(onSuccess), std::move(onError));
}

void TUIAttributeCommand::Execute(const Variant& self) {
  Execute(self, [](const Variant&) {}, [](TErrorData*) {});
}

void TUIAttributeCommand::Assign(TUIAttributeCommand* source) {
  if (!source || source == this) return;
  // The owner is taken over too, so the script functions then run with the source's owner as
  // receiver.
  _this = source->_this;
  _name = source->_name;
  _label = source->_label;
  _icon = source->_icon;
  HoldScriptValue(_funcExecute, source->_funcExecute.get());
  _isEnabled = source->_isEnabled;
  HoldScriptValue(_funcIsEnabled, source->_funcIsEnabled.get());
  _shortcut = source->_shortcut;
}

std::vector<RefPtr<TUIAttributeCommand>> TUIAttributeCommand::From(TSessionScriptHost* session, Tv8Object* self,
                                                                   const Variant& commands) {
  std::vector<RefPtr<TUIAttributeCommand>> result;
  if (!VarHasValue(commands)) return result;
  if (!commands.IsArray()) throw Exception(kCommandsNotArrayText);
  // Each element gives one entry, so positions match: a command, the number 5 and a plain object
  // become that command, null and a new command. Without a session the last entry is null too.
  for (size_t i = 0; i < commands.ArrayCount(); ++i) {
    const Variant element = commands.Element(i);
    if (auto* existing = TTypeHelper::VariantAsObject<TUIAttributeCommand>(element)) {
      // A command that already exists is shared, not copied: listing it for a second attribute
      // moves its owner to that attribute.
      existing->SetOwner(self);
      result.emplace_back(existing);
    } else if (Tv8JsObject* object = PlainScriptObjectOf(element); object && session) {
      result.push_back(session->NewV8Object<TUIAttributeCommand>(self, object));
    } else {
      result.emplace_back(nullptr);
    }
  }
  return result;
}

}  // namespace velmoran
