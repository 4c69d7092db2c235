/*
 * Keeps named values in a map under lower-cased keys and answers reads from it. Values enter as
 * pairs through StorePair, or as JSON text through AddArgumentFromJSON, which hands this object to
 * a script function that assigns each value back as a property. Both read methods call
 * ProcessArgsFile before they touch the map, so a pending file is merged by then; storing a value
 * does not trigger that read.
 */
#include "client/application/app/application_arguments.h"

#include "client/marshalling/script_calls.h"
#include "client/session/roles/script_host.h"
#include "client/session/roles/script_host_objects.h"
#include "common/base/string_helpers.h"
#include "common/services/environment.h"
#include "common/services/file_helper.h"
#include "common/services/text_file_reader.h"

namespace velmoran {

namespace {

// The argument that names the JSON arguments file: exactly this name, case-sensitive.
constexpr const char* kArgsFileArgument = "in";
constexpr const char* kLoaderScriptName = "__load_args_file.js";

}  // namespace

TApplicationArguments::TApplicationArguments(TSessionScriptHost* session) : Tv8Object(session), _session(session) {}

TApplicationArguments::TApplicationArguments(TSessionScriptHost* session,
                                             const std::vector<std::pair<std::string, std::string>>& pairs)
    : TApplicationArguments(session) {
  for (const auto& [name, text] : pairs) StorePair(name, Variant(text));
}

TApplicationArguments::TApplicationArguments(TSessionScriptHost* session,
                                             const std::vector<std::pair<std::string, Variant>>& pairs)
    : TApplicationArguments(session) {
  for (const auto& [name, value] : pairs) StorePair(name, value);
}

TApplicationArguments::TApplicationArguments(TSessionScriptHost* session, const std::string& json)
    : TApplicationArguments(session) {
  AddArgumentFromJSON(json);
}

void TApplicationArguments::StorePair(const std::string& name, const Variant& value) {
  const bool text = value.IsString();
  // The pair is also stored below as an ordinary argument, so "in" stays readable by name. With
  // several such pairs, the last one that names an existing file is kept.
  if (text && name == kArgsFileArgument && IsRegularFile(std::string(value.StringView())))
    _args_file = value.StringView();
  // A switch given without a value is set.
  Value(name, text && value.StringView().empty() ? Variant(true) : value);
}

Variant TApplicationArguments::Names() {
  // Must come before the array is sized, because the file can add entries.
  ProcessArgsFile();
  Variant names = Variant::CreateArray(varUString, _values.size());
  size_t i = 0;
  for (const auto& entry : _values) names.SetElement(i++, Variant(entry.second.first));
  return names;
}

Variant TApplicationArguments::Value(const std::string& name) {
  ProcessArgsFile();
  const auto it = _values.find(AnsiLowerCase(name));
  return it == _values.end() ? Variant() : it->second.second;
}

void TApplicationArguments::Value(const std::string& name, const Variant& value) {
  // After "Port" = 1, storing "PORT" = 2 finds the key "port": the value becomes 2 and Names still
  // answers "Port".
  auto [it, added] = _values.try_emplace(AnsiLowerCase(name), name, value);
  if (!added) it->second.second = value;
}

void TApplicationArguments::ProcessArgsFile() {
  if (!IsRegularFile(_args_file)) return;  // none, or vanished: tried again next time
  // When this raises, the path has not been cleared yet, so the next read access tries the same
  // file again.
  const std::string text = ReadRegularTextFile(_args_file, kMaxArgumentsFileSize);
  _args_file.clear();  // read once, also when the text does not parse
  AddArgumentFromJSON(text);
}

// Accepts two shapes: [{"name":"a","value":1}] and {"a":1} both assign 1 to self.a. Array elements
// with an empty or absent name are skipped. Assignments made before an exception stay, since the
// catch undoes nothing.
const std::string& TApplicationArguments::LoaderSource() {
  static const std::string source =
      "(self, text)=> {\n"
      "  try {\n"
      "    let o = JSON.parse(text);\n"
      "    if(Array.isArray(o)) {\n"
      "       for (const e of o)\n"
      "         if (e.name)\n"
      "            self[e.name] = e.value;\n"
      "    }\n"
      "    else {\n"
      "      for (const key in o)\n"
      "        if (o.hasOwnProperty(key))\n"
      "          self[key] = o[key];\n"
      "    }\n"
      "  } catch (e) {}\n"
      "}";
  return source;
}

void TApplicationArguments::AddArgumentFromJSON(const std::string& text) {
  VELMORAN_ASSERT(_session != nullptr, "Cannot read application arguments without a session");
  RefPtr<Tv8Function> loader =
      _session->JSEval<RefPtr<Tv8Function>>(Environment().AppsRootDir() + kLoaderScriptName, LoaderSource());
  VELMORAN_ASSERT(loader != nullptr, "The arguments loader did not evaluate to a function");
  // The loader is an arrow function and ignores its receiver, hence the null; this object arrives
  // as self.
  loader->CallAsFunction<RefPtr<Void>, RefPtr<TApplicationArguments>, std::string>(
      nullptr, RefPtr<TApplicationArguments>(this), text, nullptr, nullptr);
}

}  // namespace velmoran
