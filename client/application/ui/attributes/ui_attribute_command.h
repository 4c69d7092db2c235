// A command an attribute offers: a name, a label, an icon, a shortcut, an enabled state
// (fixed, or asked of a script function) and the script function that runs it.
//
// Threads: the thread of the script context.
#pragma once

#include <string>
#include <vector>

#include "client/application/ui/attributes/ui_attribute_interfaces.h"
#include "client/binding/handles/script_handles.h"
#include "common/base/v8_object.h"
#include "common/base/variant.h"

namespace velmoran {

class TSessionScriptHost;

inline constexpr const char* kCommandNotFunctionText = "AttributeCommand.command property must be a function!";
inline constexpr const char* kCommandsNotArrayText =
    "commans handler must return array of { name?: <text>, label: <text>, icon: <icon>, command: <function> } "
    "objects.";

class TUIAttributeCommand : public Tv8Object, public virtual IUIAttributeCommand {
public:
  TUIAttributeCommand() = default;
  explicit TUIAttributeCommand(TSessionBase* session) : Tv8Object(session) {}
  TUIAttributeCommand(TSessionBase* session, Tv8Object* self, const std::string& label, const std::string& icon,
                      const std::string& shortcut, Tv8Callable* execute);
  // Reads "name", "label", "icon", "shortcut" (a function is asked once), "command" and
  // "enabled" of the plain script object.
  TUIAttributeCommand(TSessionBase* session, Tv8Object* self, Tv8JsObject* command);
  ~TUIAttributeCommand() override;

  std::string Name() const override { return _name; }
  std::string Label() const override { return _label; }
  std::string Icon() const override { return _icon; }
  std::string Shortcut() const override { return _shortcut; }
  Tv8Callable* Command() const override { return _funcExecute.get(); }
  Tv8Object* Owner() const { return _this; }
  void SetOwner(Tv8Object* self) { _this = self; }
  bool IsEnabled(const Variant& self) override;
  void Execute(const Variant& self, TSuccessCallback<Variant> onSuccess, TErrorCallback onError) override;
  void Execute(const Variant& self) override;
  void Assign(TUIAttributeCommand* source);

  // The commands of an attribute from a script value: none for no value; an array of
  // commands and command objects (other elements give nil entries); anything else raises.
  static std::vector<RefPtr<TUIAttributeCommand>> From(TSessionScriptHost* session, Tv8Object* self,
                                                       const Variant& commands);

private:
  Tv8Object* _this = nullptr;  // not counted: the attribute that owns the command
  std::string _name;
  std::string _label;
  std::string _icon;
  RefPtr<Tv8Callable> _funcExecute;
  bool _isEnabled = true;
  RefPtr<Tv8Callable> _funcIsEnabled;
  std::string _shortcut;
};

}  // namespace velmoran
