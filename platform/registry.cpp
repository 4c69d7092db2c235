/*
 * Keeps a registry-like tree of keys and typed values in one JSON file, shared between processes.
 * Nothing is cached: a read loads and parses the whole file under a shared lock (ReadStore), and a
 * change loads, edits and rewrites it under an exclusive one (ChangeStore). A TRegistry holds just
 * the folder, the current key as a list of names, and a read-only flag; Resolve turns a caller's
 * key into such a list. Damaged content raises an exception before anything is written, so a file
 * that cannot be understood is left as it is.
 */
#include "platform/registry.h"
#include "platform/ascii_text.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/rapidjson_hook.h"
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/atomic_file.h"
#include "platform/known_folders.h"

namespace velmoran {

namespace {

// `type` says which one of the three data fields counts; Put clears the others when a value is
// rewritten.
struct RegValue {
  std::string name;
  TRegDataType type = TRegDataType::rdString;
  std::string text;           // rdString
  int32_t number = 0;         // rdInteger
  std::vector<uint8_t> data;  // rdBinary
};

// The tree exists only in the paths: keys lie in one flat list, and a parent is found by comparing
// the start of a path.
struct RegKey {
  std::string path;  // components joined by "\", as created
  std::vector<RegValue> values;
};

// A member of the file's top level other than "keys": not read, but kept as it is (its
// JSON text) when the store is written again.
struct ForeignMember {
  std::string name;
  std::string json;
};

struct Store {
  std::vector<RegKey> keys;
  std::vector<ForeignMember> foreign;
};

// Names and paths are compared in this form while the stored spelling is kept. DeleteKey and
// GetKeyNames compare prefixes in it, and GetKeyNames cuts the original path by the lowered
// length, so the lowering must not change a text's length.
std::string Lower(std::string_view s) { return AsciiLowerCase(s); }

// An empty list gives "", the path of the root.
std::string Join(const std::vector<std::string>& parts) {
  std::string r;
  for (const auto& p : parts) {
    if (!r.empty()) r += '\\';
    r += p;
  }
  return r;
}

// The pointer leads into s.keys and is invalid once a key is added or erased.
RegKey* FindKey(Store& s, const std::string& path) {
  std::string l = Lower(path);
  for (auto& k : s.keys)
    if (Lower(k.path) == l) return &k;
  return nullptr;
}

// A null key is let through, so that callers can pass FindKey's answer straight in and get null
// for a missing key as for a missing value.
RegValue* FindValue(RegKey* k, const std::string& name) {
  if (!k) return nullptr;
  std::string l = Lower(name);
  for (auto& v : k->values)
    if (Lower(v.name) == l) return &v;
  return nullptr;
}

// A key exists when it was created; the root always exists.
bool HasKey(Store& s, const std::vector<std::string>& parts) {
  return parts.empty() || FindKey(s, Join(parts)) != nullptr;
}

// Creates each missing level on the way down: {"Software", "Velmoran"} adds "Software" and then
// "Software\Velmoran". The returned reference holds only until s.keys changes again.
RegKey& EnsureKey(Store& s, const std::vector<std::string>& parts) {
  std::vector<std::string> prefix;
  RegKey* k = nullptr;
  for (const auto& p : parts) {
    prefix.push_back(p);
    k = FindKey(s, Join(prefix));
    if (!k) {
      // Keep the case the caller gave to the parts that already exist.
      s.keys.push_back(RegKey{Join(prefix), {}});
      k = &s.keys.back();
    }
  }
  // Reached only for an empty list, the root. It gets an entry of its own when a value is first
  // written to it.
  if (!k) {
    k = FindKey(s, "");
    if (!k) {
      s.keys.push_back(RegKey{"", {}});
      k = &s.keys.back();
    }
  }
  return *k;
}

std::string ToHex(const std::vector<uint8_t>& d) {
  static const char* digits = "0123456789ABCDEF";
  std::string r;
  for (uint8_t b : d) {
    r += digits[b >> 4];
    r += digits[b & 15];
  }
  return r;
}

bool FromHex(const std::string& h, std::vector<uint8_t>& out) {
  // Two digits make one byte, so an odd length cannot be right. On a false answer `out` may be
  // changed already, and its old content must not be relied on.
  if (h.size() % 2) return false;
  auto nib = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  out.clear();
  for (size_t i = 0; i < h.size(); i += 2) {
    int a = nib(h[i]), b = nib(h[i + 1]);
    if (a < 0 || b < 0) return false;
    out.push_back(static_cast<uint8_t>(a * 16 + b));
  }
  return true;
}

std::string StoreFile(const std::string& folder) { return folder + "/registry.json"; }

// A key's path as the store keeps it: its names joined by "\", without a leading "\" and
// without empty names ("\Software\\Velmoran\" is "Software\Velmoran").
std::string NormalKeyPath(std::string_view path) {
  std::string r, name;
  auto flush = [&] {
    // Skipping empty names here is what removes leading, trailing and doubled separators.
    if (name.empty()) return;
    if (!r.empty()) r += '\\';
    r += name;
    name.clear();
  };
  for (char c : path) {
    if (c == '\\') flush();
    else name += c;
  }
  // The last name has no separator after it and is still waiting.
  flush();
  return r;
}

// The values of `from` that `into` lacks, added to it: one key written twice (as "\A" and
// "A") is one key.
void MergeKey(RegKey& into, RegKey&& from) {
  for (auto& v : from.values)
    if (!FindValue(&into, v.name)) into.values.push_back(std::move(v));
}

// The deepest nesting of a value (1 for a scalar), counted without recursion.
size_t NestingDepth(const rapidjson::Value& value) {
  // A work list on the heap takes the place of recursion, so deep input cannot exhaust the call
  // stack. For [[1]] the outer list counts 1, the inner 2 and the number 3.
  std::vector<std::pair<const rapidjson::Value*, size_t>> todo{{&value, 1}};
  size_t deepest = 0;
  while (!todo.empty()) {
    // Copied out, not referenced: pop_back destroys the element, and the pushes below may move the
    // list.
    const auto [v, depth] = todo.back();
    todo.pop_back();
    deepest = std::max(deepest, depth);
    if (v->IsArray())
      for (const auto& e : v->GetArray()) todo.emplace_back(&e, depth + 1);
    else if (v->IsObject())
      for (auto m = v->MemberBegin(); m != v->MemberEnd(); ++m) todo.emplace_back(&m->value, depth + 1);
  }
  return deepest;
}

// Members of the top level other than "keys" are written back as they were read; writing
// is recursive, so their nesting is bounded.
constexpr size_t kMaxForeignDepth = 64;

[[noreturn]] void Damaged(const std::string& folder, const std::string& why) {
  throw ERegistryException("The settings store \"" + StoreFile(folder) + "\" is damaged: " + why);
}

Store Parse(const std::string& folder, const std::string& text) {
  Store s;
  // An empty file counts as an empty store, just as LoadStore treats a missing one.
  if (text.empty()) return s;
  rapidjson::Document doc;
  bool parsed = true;
  try {
    // Iterative: a hostile nesting depth costs heap, not the call stack.
    doc.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
  } catch (const EJsonParserFault&) {
    // With this flag false the test below stops at its first term and does not look at the
    // half-built document.
    parsed = false;
  }
  if (!parsed || doc.HasParseError() || !doc.IsObject()) Damaged(folder, "not a JSON object");
  // Read through a const view: its iterators compare without C++20's reversed candidates.
  const rapidjson::Value& root = doc;
  for (auto m = root.MemberBegin(); m != root.MemberEnd(); ++m) {
    std::string name(m->name.GetString(), m->name.GetStringLength());
    if (name == "keys") continue;
    // Must come before Accept, which walks the value recursively. A depth of 64 still passes, 65
    // is refused.
    if (NestingDepth(m->value) > kMaxForeignDepth) Damaged(folder, "\"" + name + "\" is nested too deeply");
    rapidjson::StringBuffer json;
    rapidjson::Writer<rapidjson::StringBuffer> writer(json);
    m->value.Accept(writer);
    s.foreign.push_back(ForeignMember{std::move(name), std::string(json.GetString(), json.GetSize())});
  }
  auto keys = root.FindMember("keys");
  if (keys == root.MemberEnd()) return s;
  if (!keys->value.IsArray()) Damaged(folder, "\"keys\" is not a list");
  for (auto& k : keys->value.GetArray()) {
    if (!k.IsObject() || !k.HasMember("path") || !k["path"].IsString()) Damaged(folder, "a key has no path");
    // Normalised before the look-up below, so that two spellings of one path meet in the same key.
    RegKey key{NormalKeyPath(std::string_view(k["path"].GetString(), k["path"].GetStringLength())), {}};
    if (auto vals = k.FindMember("values"); vals != k.MemberEnd()) {
      if (!vals->value.IsArray()) Damaged(folder, "values of \"" + key.path + "\" are not a list");
      for (auto& v : vals->value.GetArray()) {
        if (!v.IsObject() || !v.HasMember("name") || !v["name"].IsString() || !v.HasMember("type") ||
            !v["type"].IsString() || !v.HasMember("data"))
          Damaged(folder, "a value of \"" + key.path + "\" is incomplete");
        RegValue rv;
        rv.name.assign(v["name"].GetString(), v["name"].GetStringLength());
        std::string type = v["type"].GetString();
        const auto& data = v["data"];
        // The type's name and the JSON kind of the data must agree; an integer outside 32 bits
        // fails IsInt and ends up as damage. Throwing instead of skipping the value matters,
        // because the next ChangeStore would write the file back without it.
        if (type == "string" && data.IsString()) {
          rv.type = TRegDataType::rdString;
          rv.text.assign(data.GetString(), data.GetStringLength());
        } else if (type == "integer" && data.IsInt()) {
          rv.type = TRegDataType::rdInteger;
          rv.number = data.GetInt();
        } else if (type == "binary" && data.IsString() && FromHex(data.GetString(), rv.data)) {
          rv.type = TRegDataType::rdBinary;
        } else {
          Damaged(folder, "value \"" + rv.name + "\" of \"" + key.path + "\" has a bad type or data");
        }
        key.values.push_back(std::move(rv));
      }
    }
    // If a path comes twice, the key read first stays and wins for value names both have; the
    // second adds just the names that were lacking.
    if (RegKey* same = FindKey(s, key.path))
      MergeKey(*same, std::move(key));
    else
      s.keys.push_back(std::move(key));
  }
  return s;
}

// The counterpart of Parse: the type names and the form of the data must match what Parse accepts,
// or the next load reports damage.
std::string Serialize(const Store& s) {
  rapidjson::StringBuffer buf;
  rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buf);
  w.StartObject();
  w.Key("keys");
  w.StartArray();
  for (const auto& k : s.keys) {
    w.StartObject();
    w.Key("path");
    // The length is passed along, so a NUL inside a text does not cut it off.
    w.String(k.path.c_str(), static_cast<rapidjson::SizeType>(k.path.size()));
    w.Key("values");
    w.StartArray();
    for (const auto& v : k.values) {
      w.StartObject();
      w.Key("name");
      w.String(v.name.c_str(), static_cast<rapidjson::SizeType>(v.name.size()));
      w.Key("type");
      switch (v.type) {
        case TRegDataType::rdInteger:
          w.String("integer");
          w.Key("data");
          w.Int(v.number);
          break;
        case TRegDataType::rdBinary: {
          w.String("binary");
          w.Key("data");
          std::string h = ToHex(v.data);
          w.String(h.c_str(), static_cast<rapidjson::SizeType>(h.size()));
          break;
        }
        default:
          w.String("string");
          w.Key("data");
          w.String(v.text.c_str(), static_cast<rapidjson::SizeType>(v.text.size()));
          break;
      }
      w.EndObject();
    }
    w.EndArray();
    w.EndObject();
  }
  w.EndArray();
  for (const auto& m : s.foreign) {
    w.Key(m.name.c_str(), static_cast<rapidjson::SizeType>(m.name.size()));
    // The text goes in unchecked. It is valid JSON because Parse produced it with a Writer.
    w.RawValue(m.json.c_str(), m.json.size(), rapidjson::kObjectType);
  }
  w.EndObject();
  return std::string(buf.GetString(), buf.GetSize()) + "\n";
}

// Holds the store's file lock for the lifetime of the object.
class StoreLock {
public:
  // The lock is on a file of its own, registry.lock, so registry.json can be written anew while it
  // is held. Readers share the lock; a writer waits until it is alone.
  StoreLock(const std::string& folder, bool exclusive) {
    if (exclusive) {
      // Create the folder (and its parents) for the first write.
      try {
        ForceFolder(folder, 0700);
      } catch (const EInOutError& e) {
        throw ERegistryException("Cannot create the folder of the settings store: " + e.Message());
      }
    } else {
      struct stat st {};
      // fFd stays -1, so the destructor has nothing to close. A mere read thus does not create the
      // folder.
      if (stat(folder.c_str(), &st) != 0) return;  // no store yet: nothing to lock, nothing to read
    }
    std::string lockName = folder + "/registry.lock";
    fFd = open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fFd < 0)
      throw ERegistryException("Cannot open the lock of the settings store \"" + lockName +
                               "\": " + std::strerror(errno));
    while (flock(fFd, exclusive ? LOCK_EX : LOCK_SH) != 0) {
      // A signal interrupted the wait, so it starts again.
      if (errno == EINTR) continue;
      int err = errno;
      // The destructor does not run for an object whose constructor throws, so the descriptor is
      // closed here, after errno was saved.
      close(fFd);
      fFd = -1;
      throw ERegistryException("Cannot lock the settings store \"" + StoreFile(folder) + "\": " + std::strerror(err));
    }
  }
  ~StoreLock() {
    if (fFd >= 0) close(fFd);  // closing releases the lock
  }
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;

private:
  int fFd = -1;
};

// The caller must hold a StoreLock; without one a change by another process could fall into the
// middle of the reading.
Store LoadStore(const std::string& folder) {
  std::ifstream in(StoreFile(folder), std::ios::binary);
  if (!in) return {};
  std::stringstream ss;
  ss << in.rdbuf();
  return Parse(folder, ss.str());
}

// The lock ends on return, so the result is a snapshot that may be outdated at once. Editing it
// changes nothing on disk; that takes ChangeStore.
Store ReadStore(const std::string& folder) {
  StoreLock lock(folder, false);
  return LoadStore(folder);
}

// One exclusive lock covers loading, changing and writing. If it were released in between, two
// processes could start from the same content and the later write would lose the earlier change.
// `fn` must return a value and must not call ReadStore or ChangeStore itself: they open the lock
// file again, and flock would wait for the lock held here for ever. If `fn` throws, nothing is
// written.
template <class Fn>
auto ChangeStore(const std::string& folder, Fn&& fn) {
  StoreLock lock(folder, true);
  Store s = LoadStore(folder);
  auto result = fn(s);
  WriteFileAtomically(StoreFile(folder), Serialize(s), 0600);
  return result;
}

}  // namespace

TRegistry::TRegistry() : TRegistry(DefaultStoreFolder()) {}

// Slashes at the end are cut, so "/a/b//" becomes "/a/b"; a lone "/" stays.
TRegistry::TRegistry(std::string storeFolder) : fFolder(std::move(storeFolder)) {
  while (fFolder.size() > 1 && fFolder.back() == '/') fFolder.pop_back();
}

std::string TRegistry::StoreFile() const { return velmoran::StoreFile(fFolder); }

std::string TRegistry::DefaultStoreFolder() { return KnownFolderPath(TKnownFolder::kfConfig) + "/velmoran"; }

// A leading "\" starts at the root, anything else at the current key. With {"Software"} current,
// "Velmoran" gives {"Software", "Velmoran"}, "\Velmoran" gives {"Velmoran"} and "" gives the
// current key itself. Empty names are dropped, as in NormalKeyPath, so the joined paths compare
// equal to stored ones.
std::vector<std::string> TRegistry::Resolve(const std::string& key) const {
  std::vector<std::string> parts;
  if (key.empty() || key[0] != '\\') parts = fCurrent;
  std::string cur;
  for (char c : key) {
    if (c == '\\') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

void TRegistry::CheckWritable() const {
  if (fReadOnly) throw ERegistryException("The key \"" + CurrentPath() + "\" is open for reading only");
}

// The current key and the flag change only at the end, so a false answer or an exception leaves
// the object where it was.
bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
  auto parts = Resolve(key);
  // The root always exists, so opening it takes the reading path and writes nothing.
  if (canCreate && !parts.empty()) {
    // The 0 has no meaning: ChangeStore keeps the result in a variable, so the function cannot
    // return void.
    ChangeStore(fFolder, [&](Store& s) { EnsureKey(s, parts); return 0; });
  } else {
    Store s = ReadStore(fFolder);
    if (!HasKey(s, parts)) return false;
  }
  fCurrent = parts;
  fReadOnly = false;
  return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& key) {
  auto parts = Resolve(key);
  Store s = ReadStore(fFolder);
  if (!HasKey(s, parts)) return false;
  fCurrent = parts;
  // From now on the value writers and DeleteValue raise through CheckWritable, until OpenKey or
  // CloseKey clears the flag.
  fReadOnly = true;
  return true;
}

void TRegistry::CloseKey() {
  fCurrent.clear();
  fReadOnly = false;
}

// The leading "\" makes the text an absolute path, so for a key below the root it can be given
// back to OpenKey from anywhere.
std::string TRegistry::CurrentPath() const { return fCurrent.empty() ? "" : "\\" + Join(fCurrent); }

bool TRegistry::KeyExists(const std::string& key) const {
  Store s = ReadStore(fFolder);
  return HasKey(s, Resolve(key));
}

bool TRegistry::CreateKey(const std::string& key) {
  auto parts = Resolve(key);
  // The root needs no entry to exist, so the file is not touched.
  if (parts.empty()) return true;
  ChangeStore(fFolder, [&](Store& s) { EnsureKey(s, parts); return 0; });
  return true;
}

bool TRegistry::DeleteKey(const std::string& key) {
  auto parts = Resolve(key);
  if (parts.empty()) return false;  // the root stays
  std::string l = Lower(Join(parts));
  {
    // Looked up under the shared lock first, so that a missing key costs no rewrite and creates no
    // folder. The block ends the snapshot before ChangeStore loads its own.
    Store s = ReadStore(fFolder);
    if (!HasKey(s, parts)) return false;
  }
  return ChangeStore(fFolder, [&](Store& s) {
    size_t before = s.keys.size();
    std::erase_if(s.keys, [&](const RegKey& k) {
      std::string p = Lower(k.path);
      // Takes the key and all below it. For "a\b" both "a\b" and "a\b\c" go, but "a\bc" stays,
      // because the character after the prefix is not a "\".
      return p == l || (p.size() > l.size() && p.compare(0, l.size(), l) == 0 && p[l.size()] == '\\');
    });
    // Counted again under the exclusive lock: another process may have removed the key since the
    // look-up above, and then the answer is false.
    return s.keys.size() != before;
  });
}

// Lists direct children only. With "Software" current, "Software\Velmoran" leaves "Velmoran" and
// is listed; "Software\Velmoran\UI" leaves "Velmoran\UI", whose separator shows a deeper level.
std::vector<std::string> TRegistry::GetKeyNames() const {
  Store s = ReadStore(fFolder);
  std::string l = Lower(Join(fCurrent));
  std::vector<std::string> names;
  for (const auto& k : s.keys) {
    std::string p = Lower(k.path);
    std::string rest;
    if (l.empty()) {
      rest = k.path;
    } else if (p.size() > l.size() && p.compare(0, l.size(), l) == 0 && p[l.size()] == '\\') {
      // Cut from the original path, so that the name keeps its stored spelling; the 1 skips the
      // separator.
      rest = k.path.substr(l.size() + 1);
    } else {
      continue;
    }
    // The rest is empty for the root's own entry, which is not a child of itself.
    if (!rest.empty() && rest.find('\\') == std::string::npos) names.push_back(rest);
  }
  return names;
}

// Covers the whole store whatever key is current, and also names the top-level members that are
// kept but not interpreted.
TRegistrySurvey TRegistry::Survey() const {
  Store s = ReadStore(fFolder);
  TRegistrySurvey survey;
  for (const auto& k : s.keys) {
    TRegistrySurvey::TKey key{"\\" + k.path, {}};
    for (const auto& v : k.values) key.valueNames.push_back(v.name);
    survey.keys.push_back(std::move(key));
  }
  for (const auto& m : s.foreign) survey.ignoredMembers.push_back(m.name);
  return survey;
}

bool TRegistry::HasSubKeys() const { return !GetKeyNames().empty(); }

std::vector<std::string> TRegistry::GetValueNames() const {
  Store s = ReadStore(fFolder);
  std::vector<std::string> names;
  // The current key may have been deleted since it was opened; the list is then empty.
  if (RegKey* k = FindKey(s, Join(fCurrent)))
    for (const auto& v : k->values) names.push_back(v.name);
  return names;
}

bool TRegistry::ValueExists(const std::string& name) const {
  Store s = ReadStore(fFolder);
  return FindValue(FindKey(s, Join(fCurrent)), name) != nullptr;
}

TRegDataType TRegistry::GetDataType(const std::string& name) const {
  Store s = ReadStore(fFolder);
  RegValue* v = FindValue(FindKey(s, Join(fCurrent)), name);
  // rdUnknown stands for a value that does not exist; Parse does not produce it for a stored one.
  return v ? v->type : TRegDataType::rdUnknown;
}

bool TRegistry::DeleteValue(const std::string& name) {
  CheckWritable();
  {
    Store s = ReadStore(fFolder);
    // As in DeleteKey, a missing value is answered without rewriting the file.
    if (!FindValue(FindKey(s, Join(fCurrent)), name)) return false;
  }
  return ChangeStore(fFolder, [&](Store& s) {
    // Found again in the freshly loaded store, since the key may have gone between the two locks.
    RegKey* k = FindKey(s, Join(fCurrent));
    if (!k) return false;
    std::string l = Lower(name);
    size_t before = k->values.size();
    std::erase_if(k->values, [&](const RegValue& v) { return Lower(v.name) == l; });
    return k->values.size() != before;
  });
}

namespace {

// The common path of the value writers. EnsureKey brings the key back if it was deleted after it
// was opened. An existing value keeps the spelling of its name, while a new one takes the
// caller's.
void Put(const std::string& folder, const std::vector<std::string>& key, const std::string& name,
         const std::function<void(RegValue&)>& fill) {
  ChangeStore(folder, [&](Store& s) {
    RegKey& k = EnsureKey(s, key);
    RegValue* v = FindValue(&k, name);
    if (!v) {
      k.values.push_back(RegValue{});
      v = &k.values.back();
      v->name = name;
    }
    // Clears what an earlier type left behind; `fill` then sets the type and the one field that
    // belongs to it.
    v->text.clear();
    v->number = 0;
    v->data.clear();
    fill(*v);
    return 0;
  });
}

[[noreturn]] void WrongType(const std::string& key, const std::string& name) {
  throw ERegistryException("Invalid data type for \"" + name + "\" in \"" + key + "\"");
}

}  // namespace

std::string TRegistry::ReadString(const std::string& name) const {
  Store s = ReadStore(fFolder);
  RegValue* v = FindValue(FindKey(s, Join(fCurrent)), name);
  // A missing value reads as empty text; only one of another type raises.
  if (!v) return {};
  if (v->type != TRegDataType::rdString) WrongType(CurrentPath(), name);
  return v->text;
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  CheckWritable();
  Put(fFolder, fCurrent, name, [&](RegValue& v) {
    v.type = TRegDataType::rdString;
    v.text = value;
  });
}

int32_t TRegistry::ReadInteger(const std::string& name) const {
  Store s = ReadStore(fFolder);
  RegValue* v = FindValue(FindKey(s, Join(fCurrent)), name);
  // Unlike ReadString and ReadBinaryData, this raises for a missing value as well, so a caller
  // that may meet one asks ValueExists first.
  if (!v || v->type != TRegDataType::rdInteger) WrongType(CurrentPath(), name);
  return v->number;
}

void TRegistry::WriteInteger(const std::string& name, int32_t value) {
  CheckWritable();
  Put(fFolder, fCurrent, name, [&](RegValue& v) {
    v.type = TRegDataType::rdInteger;
    v.number = value;
  });
}

std::vector<uint8_t> TRegistry::ReadBinaryData(const std::string& name) const {
  Store s = ReadStore(fFolder);
  RegValue* v = FindValue(FindKey(s, Join(fCurrent)), name);
  // Missing and empty data look the same to the caller; ValueExists tells them apart.
  if (!v) return {};
  if (v->type != TRegDataType::rdBinary) WrongType(CurrentPath(), name);
  return v->data;
}

void TRegistry::WriteBinaryData(const std::string& name, const std::vector<uint8_t>& data) {
  CheckWritable();
  Put(fFolder, fCurrent, name, [&](RegValue& v) {
    v.type = TRegDataType::rdBinary;
    v.data = data;
  });
}

double TRegistry::ReadDateTime(const std::string& name) const {
  auto d = ReadBinaryData(name);
  // A missing value comes back as zero bytes and so raises here too.
  if (d.size() != 8) WrongType(CurrentPath(), name);
  uint64_t bits = 0;
  // The lowest byte is stored first, so the loop starts at the highest, d[7], and shifts it up.
  // The result does not depend on the machine's byte order.
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | d[static_cast<size_t>(i)];
  double r;
  std::memcpy(&r, &bits, 8);
  return r;
}

void TRegistry::WriteDateTime(const std::string& name, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  std::vector<uint8_t> d(8);
  // 1.0 has the bits 0x3FF0000000000000, so d ends in F0, 3F and the file shows
  // "000000000000F03F".
  for (size_t i = 0; i < 8; ++i) d[i] = static_cast<uint8_t>(bits >> (8 * i));
  // The check for a read-only key happens in this call.
  WriteBinaryData(name, d);
}

}  // namespace velmoran
