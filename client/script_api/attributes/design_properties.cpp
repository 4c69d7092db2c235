/*
 * Produces the design properties of attributes, margins and fonts by writing script text and
 * running it. The source functions each return an expression that evaluates to a function; given
 * an object, that function answers an array of DesignProperty entries with the current values,
 * defaults and choices. DesignPropertiesOf evaluates such a text and calls the result with the
 * object. The entries rely on script classes such as DesignProperty, DesignPropertyValue and
 * AttributeValue, so these must exist in the context before the text is run.
 */
#include "client/script_api/attributes/design_properties.h"

#include "client/application/ui/attributes/ui_attribute.h"
#include "client/application/ui/attributes/ui_attribute_kinds.h"
#include "client/binding/engine/type_helper.h"
#include "client/marshalling/script_calls.h"
#include "client/marshalling/script_eval.h"
#include "client/records/contracts/record_session.h"
#include "client/script_api/attributes/attribute_js.h"
#include "client/session/roles/script_host.h"
#include "common/base/var_utils.h"
#include "platform/exception.h"

namespace velmoran {

namespace {

// What every function begins with: the choice lists of the entries.
const char* const kPrelude =
    "(function () {\n"
    "  const T = DesignPropertyValueType;\n"
    "  const v = (value, label) => new AttributeValue(value, label);\n"
    "  const blank = () => v(undefined, '   ');\n"
    "  const yesNo = () => [blank(), v(true, 'Yes'), v(false, 'No')];\n"
    "  const shown = (withBlank) => [...(withBlank ? [blank()] : []), v(true, 'Visible'), v(false, 'Collapsed')];\n"
    "  const __colors = ['Transparent', 'Black', 'White', 'Red', 'Green', 'Blue', 'Yellow', 'Gray', 'LightGrey',\n"
    "    'DarkGrey', 'BtnFace', 'BtnShadow', 'Window', 'WindowText', 'Highlight', 'HighlightText'];\n"
    "  const colors = () => __colors.map((c) => v(c, c));\n"
    "  const P = (name, type, value, defaultValue, values) => new DesignProperty(name, type, value, defaultValue, "
    "values);\n"
    "  const common = (a, margins) => [\n"
    "    P('hint', T.String, a.hint),\n"
    "    P('visible', T.Boolean, a.visible, true, shown(false)),\n"
    "    P('enabled', T.Boolean, a.enabled, true, yesNo().slice(1)),\n"
    "    P('readOnly', T.Boolean, a.readOnly, true, yesNo().slice(1)),\n"
    "    P('expanded', T.Boolean, a.expanded, false, [v(true, 'Expanded'), v(false, 'Collapsed')]),\n"
    "    P('background', T.String, a.background, 'Transparent', colors()),\n"
    "    P('foreground', T.String, a.foreground, 'WindowText', colors()),\n"
    "    P('width', T.String, a.width), P('height', T.String, a.height),\n"
    "    ...(a.kind === 0 ? [P('formatDisplay', T.String, a.formatDisplay), P('formatEdit', T.String, "
    "a.formatEdit)] : []),\n"
    "    ...(margins ? [P('margins', T.Object, a.margins)] : []),\n"
    "    P('font', T.Object, a.font)];\n";

// The prelude opens a function that is called at once, and this closes it, so its helpers stay out
// of the global scope. `entries` must be a comma-separated list of script expressions; it may use
// the prelude's helpers and `a`, the object being described.
std::string Wrap(const std::string& entries) { return std::string(kPrelude) + "  return (a) => [\n" + entries + "];\n})()"; }

}  // namespace

// Picks the entries by the native kind, while the values are read later from the script object
// `a`. A property named here must therefore exist under that name on the script class.
std::string AttributeDesignSource(TUIAttribute* attribute) {
  switch (attribute->GetKind()) {
    case akPanel:
      // shown(true) puts a blank choice with the value undefined before Visible and Collapsed, so
      // gridLines can be left unset. The header and the border use shown(false) and offer just the
      // two.
      return Wrap(
          "    P('name', T.String, a.name), P('caption', T.String, a.caption), ...common(a, true),\n"
          "    P('header', T.Boolean, a.header, true, shown(false)),\n"
          "    P('headerBackground', T.String, a.headerBackground, 'BtnFace', colors()),\n"
          "    P('border', T.Boolean, a.border, true, shown(false)),\n"
          "    P('borderColor', T.String, a.borderColor, 'BtnShadow', colors()),\n"
          "    P('gridLines', T.Boolean, a.gridLines, true, shown(true))");
    case akSheet:
      return Wrap(
          "    P('name', T.String, a.name), ...common(a, true),\n"
          "    P('activePageIndex', T.Integer, a.activePageIndex),\n"
          "    P('gridLines', T.Boolean, a.gridLines, true, shown(true))");
    case akSpace: return Wrap("    P('name', T.String, a.name), P('text', T.String, a.text), ...common(a, true)");
    // Buttons list their entries one by one instead of using common, which would add readOnly,
    // expanded and the colours.
    case akButton:
      return Wrap(
          "    P('name', T.String, a.name), P('caption', T.String, a.caption), P('hint', T.String, a.hint),\n"
          "    P('icon', T.String, a.icon), P('shortcut', T.String, a.shortcut),\n"
          "    P('visible', T.Boolean, a.visible, true, shown(false)),\n"
          "    P('enabled', T.Boolean, a.enabled, true, yesNo().slice(1)),\n"
          "    P('width', T.String, a.width), P('height', T.String, a.height),\n"
          "    P('margins', T.Object, a.margins), P('font', T.Object, a.font)");
    // The entry called 'kind' shows a.imageKind, not the kind of the attribute. Each choice takes
    // its position as its value: File, third in the array, becomes value 2 with the identifier
    // ImageKind.File. The order of the names therefore matters.
    case akImage:
      return Wrap(
          "    P('name', T.String, a.name),\n"
          "    P('kind', T.Integer, a.imageKind, ImageKind.Icon, ['Binary', 'Base64', 'File', 'Url', 'Icon'].map(\n"
          "      (k, i) => new DesignPropertyValue(i, k, '', 'ImageKind.' + k))),\n"
          "    P('image', T.String, a.image), P('proportional', T.Boolean, a.proportional, false),\n"
          "    P('stretch', T.Boolean, a.stretch, false), P('transparent', T.Boolean, a.transparent, false),\n"
          "    P('hint', T.String, a.hint), P('visible', T.Boolean, a.visible, true, shown(false)),\n"
          "    P('width', T.String, a.width), P('height', T.String, a.height), P('margins', T.Object, a.margins)");
    // Kinds without a case of their own get the label and editor entries. yesNo() offers a blank
    // choice first, whereas common cuts it off with slice(1) for enabled and readOnly. common also
    // adds the two format entries when a.kind is 0.
    default:
      return Wrap(
          "    P('name', T.String, a.name), P('label', T.String, a.label), P('labelWidth', T.String, a.labelWidth),\n"
          "    P('labelSuffix', T.String, a.labelSuffix),\n"
          "    P('labelStyled', T.Boolean, a.labelStyled, false, yesNo()),\n"
          "    P('status', T.Boolean, a.status, false, yesNo()),\n"
          "    P('undefinedText', T.String, a.undefinedText),\n"
          "    P('buttonsAlwaysVisible', T.Boolean, a.buttonsAlwaysVisible, false, yesNo()),\n"
          "    P('changeOnTyping', T.Boolean, a.changeOnTyping, false, yesNo()),\n"
          "    P('editorUnderline', T.Boolean, a.editorUnderline, true, yesNo()), ...common(a, true)");
  }
}

// Here `a` is the margins object itself, and each side defaults to 0.
std::string MarginsDesignSource() {
  return Wrap(
      "    P('left', T.String, a.left, 0), P('top', T.String, a.top, 0), P('right', T.String, a.right, 0),\n"
      "    P('bottom', T.String, a.bottom, 0)");
}

std::string FontStyleDesignSource() {
  return Wrap(
      "    P('bold', T.Boolean, a.bold, false), P('italic', T.Boolean, a.italic, false),\n"
      "    P('underline', T.Boolean, a.underline, false), P('strikethrough', T.Boolean, a.strikethrough, false)");
}

// Writes the font names into the script as an array literal and builds the choice list from it.
// The list is created once in each context and found again under its symbol, so later calls with
// other font names do not change it there. The property is defined without flags, which makes it
// read-only and hidden from enumeration.
std::string FontDesignSource(const std::vector<std::string>& fontNames) {
  std::string names = "[";
  for (size_t i = 0; i < fontNames.size(); ++i) {
    // Leading '@' signs are removed from the copy, so "@Arial" is offered as "Arial"; a name made
    // of nothing else becomes empty.
    std::string name = fontNames[i];
    while (!name.empty() && name.front() == '@') name.erase(0, 1);
    if (i) names += ", ";
    names += QuotedJsString(name);
  }
  // Without fonts the text is "[]", which is still valid script, and the choice list holds just
  // the entry for the parent font.
  names += "]";
  // The choice list lives with the context (a hidden member of its global object), so that
  // every context has one of its own.
  return std::string(kPrelude) +
         "  const key = Symbol.for('velmoran.fontChoices');\n"
         "  if (!globalThis[key]) Object.defineProperty(globalThis, key, { value: new AttributeValues([\n"
         "    new DesignPropertyValue('', 'Default(Parent Font)', '', ''),\n"
         "    ..." + names + ".map((n) => new DesignPropertyValue(n, n, '', ''))]) });\n"
         "  return (a) => { const r = [P('name', T.String, a.name, 'Tahoma'), P('size', T.Integer, a.size, 10),\n"
         "    P('style', T.Object, a.style)]; r[0].values = globalThis[key]; return r; };\n})()";
}

// The source is evaluated on each call that passes the check below, and the answer is whatever
// array the script function returns.
Variant DesignPropertiesOf(Tv8Context* context, Tv8Object* object, const std::string& scriptName,
                           const std::string& source, bool always) {
  TSessionScriptHost* session = ScriptSessionOf(context);
  // A context without a session counts as outside developer mode. Returning here also spares the
  // evaluation of the script.
  if (!always && !(session && session->RecordGateway().IsDeveloperMode())) return VarArrayOf(std::vector<Variant>());
  const Variant function = Eval<Variant>(context, scriptName, source);
  Tv8Callable* callable = ScriptFunctionOf(function);
  // Evaluation can succeed and still yield something else, for example if the source lost its
  // closing call; this names the script instead of calling through a null pointer.
  if (!callable) throw Exception("The design properties of " + scriptName + " are no function.");
  return callable->CallAsFunction<Variant, Variant>(nullptr, TTypeHelper::ObjectAsVariant(object), nullptr, nullptr);
}

}  // namespace velmoran
