// TSettings: named values kept per user in the user registry (platform/registry.h) below
// "\Software\Velmoran", one key per settings section. A root's section is its name, a
// child's is its parent's section, "\" and its name. Settings() is the program's own,
// named after the application (Environment().ApplicationName()).
//
// Values are registry strings; all but texts carry a type prefix:
//   text            as it is ("" stays "")
//   Boolean         "#B:True" / "#B:False"
//   integers        "#N:" and the decimal number
//   floats/currency "#F:" and the number with "." ("1.5"), no thousands separators
//   date-time       "#D:" and d.M.yyyy h:mm:ss.z (day, month, hours and milliseconds
//                   without leading zeros: "5.3.2024 14:07:09.250"); midnight is the date
//                   alone
//   Null/Unassigned no value: it is deleted
// An array or an object cannot be kept: SetValue raises EConvertError. Streams and dates of
// StreamValue and DateValue are binary registry values.
//
// Threads: every write goes to the store at once; the store itself is shared safely by
// processes and threads (each change is applied under its file lock). A TSettings object and
// its children are used by one thread at a time; Settings() is made once, thread-safe.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/base/interfaced_object.h"
#include "common/services/settings_storage.h"
#include "platform/registry.h"
#include "platform/stream.h"

namespace velmoran {

class TSettings;

// The children a settings object handed out; owns them.
class TSettingsList {
public:
  explicit TSettingsList(TSettings* parent) : fParent(parent) {}
  // The child of that name (letter case counts), made and kept on first request.
  TSettings* Get(const std::string& name);
  size_t Count() const noexcept { return fList.size(); }
  TSettings* Parent() const noexcept { return fParent; }

private:
  TSettings* fParent;  // not owned
  std::vector<RefPtr<TSettings>> fList;
};

class TSettings : public TInterfacedObject, public ISettingsStorage {
public:
  // A root (no parent) keeps its values in the user registry; storeFolder replaces the
  // registry's folder (tests). A child uses its parent's store.
  explicit TSettings(std::string name, TSettings* parent = nullptr, std::string storeFolder = {});
  ~TSettings() override;

  const std::string& Name() const noexcept { return fName; }
  std::string SectionName() const;

  // ISettingsStorage
  void Clear() override { Delete(); }
  Variant GetValue(const std::string& ident) override { return ValueDefault(ident, Variant()); }
  void SetValue(const std::string& ident, const Variant& value) override;
  // Deletes the value and the child section of that name with everything below it.
  void DeleteValue(const std::string& ident) override;
  // The value names, sorted without regard to ASCII letter case.
  std::vector<std::string> Identifiers() override;
  bool ValueExists(const std::string& ident) override;
  // The default itself when the section does not exist; when it exists but holds no such
  // value, the default's text read as a stored text (so mostly a string). A prefixed text
  // that does not read falls back to the default in the prefix's type.
  Variant ValueDefault(const std::string& ident, const Variant& defaultValue) override;

  bool Exists();
  // Deletes the section with everything below it.
  void Delete();

  // The binary value in this object's own stream (kept and reused), positioned at 0 and
  // holding exactly the value's bytes (none when there is no value).
  TMemoryStream& GetStreamValue(const std::string& ident);
  // Writes the stream's bytes from position 0.
  void SetStreamValue(const std::string& ident, TStream& value);
  TDateTime GetDateValue(const std::string& ident, TDateTime defaultValue);
  void SetDateValue(const std::string& ident, TDateTime value);

  // The child settings of that name (letter case counts), made on first request.
  TSettings* GetSettings(const std::string& name);

  // The stored text of a value, and a stored text read back (without a section).
  static std::string EncodeValue(const Variant& value);
  static Variant DecodeValue(const std::string& text, const Variant& defaultValue);

  // The store: a root's own, opened on first use (the user registry, whose settings live
  // below "\Software\Velmoran"); a child asks its parent.
  TRegistry& IniFile();

private:
  // The section's registry key, from the root.
  std::string Key() const;

  TSettings* fParent;  // not owned; null for a root
  std::string fName;
  std::unique_ptr<TSettingsList> fSettings;
  std::unique_ptr<TRegistry> fReg;  // the root's store, opened on first use
  std::string fStoreFolder;
  std::unique_ptr<TMemoryStream> fStream;
};

// The program's settings, made on the first call.
TSettings& Settings();

}  // namespace velmoran
