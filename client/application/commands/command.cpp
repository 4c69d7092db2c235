#include "client/application/commands/command.h"

#include <memory>
#include <string>
#include <utility>

#include "client/binding/engine/type_helper.h"
#include "client/marshalling/reporting_once.h"
#include "client/marshalling/script_calls.h"
#include "client/session/lists/icon_interface.h"
#include "client/records/contracts/record_session.h"
#include "common/base/var_utils.h"

namespace velmoran {

namespace {

const char* const kNotAnArray =
    "commans handler must return array of { Label: <text>, Icon: <icon>, Command: <function> } objects.";

// The script function that a member value holds; nil for any other value.
Tv8Callable* FunctionOf(const Variant& value) noexcept { return TTypeHelper::VariantAsObject<Tv8Callable>(value); }

// Calls a descriptor function with the owner as `this` and as its one argument.
Variant CallWithOwner(Tv8Callable* function, Tv8Object* owner) {
  return function->CallAsFunction<Variant, RefPtr<Tv8Object>>(owner, RefPtr<Tv8Object>(owner), nullptr, nullptr);
}

// A state: true when fixed so; else the function's answer (no value is false); else false.
bool StateOf(bool fixed, Tv8Callable* function, Tv8Object* owner) {
  if (fixed) return true;
  if (!function) return false;
  const Variant value = CallWithOwner(function, owner);
  return VarHasValue(value) && value.AsBoolean();
}

// Keeps a descriptor function: one reference and its script value strong.
void Hold(RefPtr<Tv8Callable>& slot, Tv8Callable* function) {
  slot = RefPtr<Tv8Callable>(function);
  Tv8ObjectHelper::MakeStrong(function);
}

void LetGo(RefPtr<Tv8Callable>& slot) noexcept {
  Tv8ObjectHelper::MakeWeak(slot.get());
  slot = nullptr;
}

// Sub-commands are built inside the command that holds them: a command more than this many
// levels below the top one is refused, so that a descriptor that holds itself cannot
// exhaust the stack.
constexpr int kMaxNesting = 32;
thread_local int t_nesting = 0;

struct TNestingLevel {
  TNestingLevel() {
    if (t_nesting > kMaxNesting)
      throw Exception("Command.commands nest deeper than " + std::to_string(kMaxNesting) +
                      " levels; a command cannot contain itself!");
    ++t_nesting;
  }
  ~TNestingLevel() { --t_nesting; }
  TNestingLevel(const TNestingLevel&) = delete;
  TNestingLevel& operator=(const TNestingLevel&) = delete;
};

}  // namespace

TCommand::TCommand(TRecordSession* session, Tv8Object* owner, Tv8JsObject* command)
    : Tv8Object(session), fSession(session), _this(owner) {
  try {
    auto member = [command](const char* name) { return Tv8ObjectHelper::Get<Variant>(command, name); };
    // A text member: a function gives its text once.
    auto text = [&](const char* name) {
      Variant value = member(name);
      if (Tv8Callable* function = FunctionOf(value)) value = CallWithOwner(function, _this);
      return V2Str(value);
    };
    // A state member: a function decides on every request and the fixed state is false;
    // another value fixes the state; an absent one keeps the initial state.
    auto state = [&](const char* name, bool& fixed, RefPtr<Tv8Callable>& slot) {
      const Variant value = member(name);
      if (Tv8Callable* function = FunctionOf(value)) {
        Hold(slot, function);
        fixed = false;
      } else if (VarHasValue(value)) {
        fixed = value.AsBoolean();
      }
    };

    _group = text("group");
    const Variant label = member("label");
    if (Tv8Callable* function = FunctionOf(label)) {
      Hold(_funcLabel, function);
      _label = V2Str(CallWithOwner(function, _this));
    } else {
      _label = V2Str(label);
    }
    _shortcut = text("shortcut");
    _iconName = text("icon");
    if (!_iconName.empty()) {
      if (RefPtr<IIconList> icons = fSession ? fSession->GetIcons() : nullptr) _icon = icons->GetByName(_iconName);
    }

    const Variant commands = member("commands");
    if (FunctionOf(commands)) throw Exception("Command.commands property cannot be a function!");
    {
      TNestingLevel level;
      _commands = FromArray(fSession, _this, commands);
    }

    const Variant action = member("command");
    if (Tv8Callable* function = FunctionOf(action)) {
      Hold(_funcExecute, function);
    } else if (!_label.empty() && _commands.empty()) {
      throw Exception("Command.command property must be a function!");
    }

    state("visible", _isVisible, _funcIsVisible);
    state("enabled", _isEnabled, _funcIsEnabled);
    state("checked", _isChecked, _funcIsChecked);
  } catch (...) {
    // No command comes of it: the functions held so far go as the destructor lets them go.
    LetGoFunctions();
    throw;
  }
}

TCommand::~TCommand() { LetGoFunctions(); }

void TCommand::LetGoFunctions() noexcept {
  LetGo(_funcExecute);
  LetGo(_funcIsVisible);
  LetGo(_funcIsEnabled);
  LetGo(_funcIsChecked);
  LetGo(_funcLabel);
}

RefPtr<TCommand> TCommand::From(TRecordSession* session, Tv8Object* owner, const Variant& command) {
  if (TCommand* native = TTypeHelper::VariantAsObject<TCommand>(command)) {
    native->_this = owner;
    return RefPtr<TCommand>(native);
  }
  if (Tv8JsObject* descriptor = TTypeHelper::VariantAsObject<Tv8JsObject>(command))
    return RefPtr<TCommand>(New<TCommand>(session, owner, descriptor));
  return nullptr;
}

TCommandArray TCommand::FromArray(TRecordSession* session, Tv8Object* owner, const Variant& commands) {
  TCommandArray result;
  if (!VarHasValue(commands)) return result;
  auto add = [&](const Variant& item) { result.push_back(From(session, owner, item)); };
  if (commands.IsArray()) {
    const size_t count = commands.ArrayCount();
    result.reserve(count);
    for (size_t i = 0; i < count; ++i) add(commands.Element(i));
    return result;
  }
  if (commands.Type() == varJsArray) {
    if (auto* array = dynamic_cast<TV8Array*>(commands.Interface().get())) {
      const uint32_t count = array->Count();
      result.reserve(count);
      for (uint32_t i = 0; i < count; ++i) add(array->Get<Variant>(static_cast<int32_t>(i)));
      return result;
    }
  }
  throw Exception(kNotAnArray);
}

std::string TCommand::Label() {
  if (_funcLabel) _label = V2Str(CallWithOwner(_funcLabel.get(), _this));
  return _label;
}

RefPtr<IIcon> TCommand::Icon() { return _icon; }

bool TCommand::IsVisible() { return StateOf(_isVisible, _funcIsVisible.get(), _this); }

bool TCommand::IsEnabled() { return StateOf(_isEnabled, _funcIsEnabled.get(), _this); }

bool TCommand::IsChecked() { return StateOf(_isChecked, _funcIsChecked.get(), _this); }

void TCommand::Execute(TSuccessCallbackNoValue on_success_, TErrorCallback on_error_) {
  if (!_funcExecute) return;
  // The action may let go of this command: the call keeps what it needs.
  RefPtr<Tv8Callable> action = _funcExecute;
  Tv8Object* owner = _this;
  CallReportingOnce(
      [&](TErrorCallback on_error) {
        action->CallAsFunction<RefPtr<Void>, RefPtr<Tv8Object>>(
            owner, RefPtr<Tv8Object>(owner),
            [done = std::move(on_success_)](const RefPtr<Void>&) {
              if (done) done();
            },
            std::move(on_error));
      },
      std::move(on_error_));
}

}  // namespace velmoran
