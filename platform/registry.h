// The current user's registry, kept as a file store: keys with typed values in
// "$XDG_CONFIG_HOME/velmoran/registry.json" (fallback "~/.config/velmoran"), folder mode
// 0700 and file mode 0600.
//
// Keys are paths of names separated by "\" ("\Software\Velmoran\velmoran.command"); like
// the Windows registry, key and value names are matched without regard to ASCII letter
// case and keep the case they were created with. A key given with a leading "\" is taken
// from the root, any other key relative to the open key.
//
// Every operation reads the store afresh under a shared file lock (flock on
// "registry.lock"); every change takes the exclusive lock, applies the change to the
// current content and replaces the file atomically (temporary file and rename). So several
// processes and threads may use the store at the same time.
//
// The file: one JSON object whose list "keys" holds the keys, each with its "path" (the
// key's names joined by "\"; a leading "\" is allowed and means the same) and its list
// "values" of objects with "name", "type" ("string", "integer" or "binary": hex digits) and
// "data". Other members of the top level are not read (Survey names them) and are kept as
// they are when the store is written.
//
// Failures (a damaged store, a folder that cannot be created, a value of another type)
// raise ERegistryException naming the key and value. Messages call the file "the settings
// store", as the user's documentation does.
//
// Threads: a TRegistry object is used by one thread at a time; the store itself is shared by
// processes and threads under its file lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/exception.h"

namespace velmoran {

VELMORAN_EXCEPTION_CLASS(ERegistryException, Exception);

enum class TRegDataType { rdUnknown, rdString, rdInteger, rdBinary };

// What the store holds, for a reader that wants to tell its user what is not read.
struct TRegistrySurvey {
  struct TKey {
    std::string path;                     // with a leading "\"
    std::vector<std::string> valueNames;  // in creation order
  };
  std::vector<TKey> keys;
  // The names of the top level's members other than "keys", which nothing reads.
  std::vector<std::string> ignoredMembers;
};

class TRegistry {
public:
  // The store of the current user (see above).
  TRegistry();
  // A store in the given folder (tests, and callers that keep a store of their own).
  explicit TRegistry(std::string storeFolder);

  static std::string DefaultStoreFolder();
  const std::string& StoreFolder() const { return fFolder; }
  // The file that holds the store ("<folder>/registry.json"); every change replaces it
  // through a new file, so a change always gives it a new identity (device and inode).
  std::string StoreFile() const;

  // Makes `key` the open key. Without canCreate it fails (false) when the key does not
  // exist; with it, the key and its missing parents are created.
  bool OpenKey(const std::string& key, bool canCreate);
  // Opens an existing key for reading only; writes then raise.
  bool OpenKeyReadOnly(const std::string& key);
  // Back to the root, read-write.
  void CloseKey();
  // The open key's full path with a leading "\" ("" for the root).
  std::string CurrentPath() const;

  bool KeyExists(const std::string& key) const;
  bool CreateKey(const std::string& key);
  // Deletes the key with all its subkeys and values; false when it does not exist.
  bool DeleteKey(const std::string& key);
  bool HasSubKeys() const;

  // The names of the open key's direct subkeys and of its values, in creation order.
  std::vector<std::string> GetKeyNames() const;
  std::vector<std::string> GetValueNames() const;

  bool ValueExists(const std::string& name) const;
  TRegDataType GetDataType(const std::string& name) const;  // rdUnknown when absent
  bool DeleteValue(const std::string& name);

  // Empty text when the value does not exist; raises when it is not a string.
  std::string ReadString(const std::string& name) const;
  void WriteString(const std::string& name, const std::string& value);
  // Raise when the value does not exist or is not an integer.
  int32_t ReadInteger(const std::string& name) const;
  void WriteInteger(const std::string& name, int32_t value);
  // Empty when the value does not exist; raises when it is not binary.
  std::vector<uint8_t> ReadBinaryData(const std::string& name) const;
  void WriteBinaryData(const std::string& name, const std::vector<uint8_t>& data);
  // A date-time is kept as binary data: the 8 bytes of the double, little-endian.
  // Reading raises when the value does not exist or is not 8 bytes of binary data.
  double ReadDateTime(const std::string& name) const;
  void WriteDateTime(const std::string& name, double value);

  // Every key with its value names, and what the file holds beside the keys.
  TRegistrySurvey Survey() const;

private:
  std::vector<std::string> Resolve(const std::string& key) const;
  void CheckWritable() const;

  std::string fFolder;
  std::vector<std::string> fCurrent;  // open key as name components, as written by the caller
  bool fReadOnly = false;
};

}  // namespace velmoran
