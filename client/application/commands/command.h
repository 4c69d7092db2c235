// TCommand: a user command built from a script command descriptor, a plain script object
// with the optional members "group", "label", "shortcut", "icon", "commands", "command",
// "visible", "enabled" and "checked". Views, toolbars, menus, records and applications turn
// the command arrays that scripts return into ICommand arrays with FromArray.
//
// The functions of a descriptor (label, action, visible, enabled, checked) are held strong
// while the command lives; each is called with the owner object as `this` and as its one
// argument. The owner is not held.
//
// Threads: built and used on the thread of the session's script context.
#pragma once

#include <string>
#include <vector>

#include "client/binding/handles/script_handles.h"
#include "client/binding/engine/v8_engine.h"
#include "common/base/base_interface.h"
#include "common/base/v8_object.h"

namespace velmoran {

class TRecordSession;
class IIcon;
class ICommand;

using TCommandArray = std::vector<RefPtr<ICommand>>;

// {5D0C6A3E-8B5B-4C1E-9A57-3C3F6E0B9A11}
inline constexpr const char* IID_ICommand = "{5D0C6A3E-8B5B-4C1E-9A57-3C3F6E0B9A11}";

class ICommand : public virtual IBaseInterface {
public:
  virtual std::string Group() = 0;
  // The label; a label function is called again and its text kept.
  virtual std::string Label() = 0;
  virtual std::string Shortcut() = 0;
  // The session's icon named by the descriptor; null when there is none.
  virtual RefPtr<IIcon> Icon() = 0;
  virtual std::string IconName() = 0;
  virtual bool IsVisible() = 0;
  virtual bool IsEnabled() = 0;
  virtual bool IsChecked() = 0;
  virtual TCommandArray Commands() = 0;
  // Runs the action (owner as `this` and argument) and reports its outcome to the
  // callbacks; without an action neither callback is called.
  virtual void Execute(TSuccessCallbackNoValue on_success_, TErrorCallback on_error_) = 0;
};

class TCommand : public Tv8Object, public virtual ICommand {
public:
  // Builds the command from the descriptor; raises the descriptor errors.
  TCommand(TRecordSession* session, Tv8Object* owner, Tv8JsObject* command);
  ~TCommand() override;

  // A Variant holding a native TCommand: that command, its owner replaced by the given
  // one; a Variant holding a script object: a new command over it; anything else null.
  static RefPtr<TCommand> From(TRecordSession* session, Tv8Object* owner, const Variant& command);
  // Empty or null: an empty array; not an array: raises "commans handler must return array
  // of { Label: <text>, Icon: <icon>, Command: <function> } objects."; otherwise one
  // command per element through From (a null item where From gives none).
  static TCommandArray FromArray(TRecordSession* session, Tv8Object* owner, const Variant& commands);

  TObject* _obj() noexcept override { return this; }
  std::string Group() override { return _group; }
  std::string Label() override;
  std::string Shortcut() override { return _shortcut; }
  RefPtr<IIcon> Icon() override;
  std::string IconName() override { return _iconName; }
  bool IsVisible() override;
  bool IsEnabled() override;
  bool IsChecked() override;
  TCommandArray Commands() override { return _commands; }
  void Execute(TSuccessCallbackNoValue on_success_, TErrorCallback on_error_) override;

  Tv8Object* Owner() const noexcept { return _this; }

private:
  // Makes the held functions weak and drops them: execute, visible, enabled, checked, label.
  void LetGoFunctions() noexcept;

  TRecordSession* fSession;  // not owned
  std::string _group;
  std::string _label;
  RefPtr<Tv8Callable> _funcLabel;
  std::string _shortcut;
  RefPtr<IIcon> _icon;
  std::string _iconName;
  Tv8Object* _this = nullptr;  // not held
  RefPtr<Tv8Callable> _funcExecute;
  bool _isVisible = true;
  RefPtr<Tv8Callable> _funcIsVisible;
  bool _isEnabled = true;
  RefPtr<Tv8Callable> _funcIsEnabled;
  bool _isChecked = false;
  RefPtr<Tv8Callable> _funcIsChecked;
  TCommandArray _commands;
};

}  // namespace velmoran
