// TApplicationArguments: the named values handed to an application instance. Names are
// compared without regard to case (each character lower-cased by the Unicode rules, as
// AnsiSameText does); Names answers them as they were first stored. A pending JSON
// arguments file (a pair named exactly "in" naming an existing file) is read at the
// first read access, once: its path is cleared before the text is parsed, and a path whose
// file has vanished stays pending. Only a regular file of at most kMaxArgumentsFileSize
// bytes is read (ReadRegularTextFile, common/services/text_file_reader.h, which decodes it
// as ReadTextFile does); anything else raises to the reader of the arguments. JSON texts are parsed by a small script function in
// the session's context, so that every value arrives with its script type; "__proto__" is an
// argument like any other.
//
// Threads: the thread of the session's script engine only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/base/base_interface.h"
#include "common/base/v8_object.h"
#include "common/base/variant.h"

namespace velmoran {

class TSessionScriptHost;

// The largest JSON arguments file that is read: 64 MiB.
inline constexpr int64_t kMaxArgumentsFileSize = int64_t{64} * 1024 * 1024;

// {9510dfc8-2714-4e71-bd6f-25f444863dd4}
inline constexpr const char* IID_IApplicationArguments = "{9510dfc8-2714-4e71-bd6f-25f444863dd4}";

class IApplicationArguments : public virtual IBaseInterface {
public:
  // Every argument name as a one-dimensional Variant array of texts (no defined order).
  virtual Variant Names() = 0;
  // The value; unassigned when there is no such argument.
  virtual Variant Value(const std::string& name) = 0;
};

class TApplicationArguments : public Tv8Object, public virtual IApplicationArguments {
public:
  explicit TApplicationArguments(TSessionScriptHost* session);
  // Name and text pairs (the command-line switches): an empty text is stored as true.
  TApplicationArguments(TSessionScriptHost* session, const std::vector<std::pair<std::string, std::string>>& pairs);
  // Name and value pairs: an empty text is stored as true.
  TApplicationArguments(TSessionScriptHost* session, const std::vector<std::pair<std::string, Variant>>& pairs);
  // The arguments of a JSON text.
  TApplicationArguments(TSessionScriptHost* session, const std::string& json);

  TObject* _obj() noexcept override { return this; }
  Variant Names() override;
  Variant Value(const std::string& name) override;
  // Stores or replaces the value.
  void Value(const std::string& name, const Variant& value);
  // Reads a pending arguments file (at most once).
  void ProcessArgsFile();
  // Merges the arguments of a JSON text through the loader function evaluated in the
  // session's context; a text that does not parse adds nothing (what the script raises is
  // swallowed there). Raises when there is no session or script context.
  void AddArgumentFromJSON(const std::string& text);
  // The loader function's source text.
  static const std::string& LoaderSource();

private:
  void StorePair(const std::string& name, const Variant& value);

  TSessionScriptHost* _session;  // not owned
  // Keyed by the name folded for comparison; the value keeps the name as first stored.
  std::map<std::string, std::pair<std::string, Variant>> _values;
  std::string _args_file;
};

}  // namespace velmoran
