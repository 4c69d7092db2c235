// TPackage: an application package - data classes (definitions, scripts, layouts and
// optionally their records) and applications (records and files) carried between systems
// as an ordinary folder that also reads as a Node.js package:
//
//   package.json            the description (UTF-8 with a byte-order mark)
//   classes.json, apps.json the names of the classes and applications (bracketed lists,
//                           client/application/packages/bracketed_list.h); absent when none
//   classes/<NAME>/         one folder per class (client/application/packages/package_class.h)
//   apps/<NAME>.json, apps/<NAME>/  one record and folder per application (package_app.h)
//
// A package loads a folder in create mode (0: every class and application is read from the
// folder) or install mode (1: a class or application the system knows already is taken from
// there, only a class's records are read from the folder); only in install mode can it be
// saved. Names read from the folder's files are checked to be single path components
// before anything is read from, written to or deleted in the folder; the values of
// "package.json" are written JSON-escaped.
//
// Ownership: counted; the package owns its entries and holds no reference on its session.
//
// Threads: one thread at a time (the session's).
#pragma once

#include <cstdint>
#include <string>

#include "client/application/packages/package_app.h"
#include "client/application/packages/package_class.h"
#include "common/base/v8_object.h"
#include "common/containers/interfaced_object_list.h"

namespace velmoran {

class TSessionCachesAndSettings;

inline constexpr const char* IID_IPackage = "{8b8dfa0f-6106-4b56-a449-6e24b82dba00}";

// The modes of a package.
inline constexpr int32_t kPackageModeNone = -1;
inline constexpr int32_t kPackageModeCreate = 0;
inline constexpr int32_t kPackageModeInstall = 1;

struct TPackageInfo {
  std::string Name;
  std::string Version;
  std::string Description;
  std::string Url;
  std::string SystemId;
  std::string SystemName;
};

class IPackage : public virtual IBaseInterface {
public:
  virtual std::string GetName() = 0;
  virtual void SetName(const std::string& value) = 0;
  virtual std::string GetDescription() = 0;
  virtual void SetDescription(const std::string& value) = 0;
  virtual std::string GetUrl() = 0;
  virtual void SetUrl(const std::string& value) = 0;
  virtual int32_t GetMode() = 0;
  virtual void SetMode(int32_t value) = 0;
  virtual std::string GetVersion() = 0;
  virtual void SetVersion(const std::string& value) = 0;
  virtual RefPtr<IPackageClass> Class(int32_t index) = 0;
  virtual RefPtr<IPackageClass> Class(const std::string& name) = 0;
  virtual int32_t ClassCount() = 0;
  virtual RefPtr<IPackageClass> AddClass() = 0;
  virtual void DeleteClass(int32_t index) = 0;
  virtual void DeleteClass(const std::string& name) = 0;
  virtual void DeleteClassData(const std::string& name) = 0;
  virtual RefPtr<IPackageApp> App(int32_t index) = 0;
  virtual RefPtr<IPackageApp> App(const std::string& name) = 0;
  virtual int32_t AppCount() = 0;
  virtual RefPtr<IPackageApp> AddApp() = 0;
  virtual void DeleteApp(int32_t index) = 0;
  virtual void DeleteApp(const std::string& name) = 0;
  virtual void Load(const std::string& path, int32_t mode) = 0;
  virtual void Save(const std::string& path) = 0;
};

class TPackage : public Tv8Object, public virtual IPackage {
public:
  explicit TPackage(TSessionCachesAndSettings* session);
  ~TPackage() override;

  // --- Description
  std::string GetName() override { return fInfo.Name; }
  // Stores the name; a staging folder of the old name (below the applications root,
  // "node_modules/$installing/<name>") moves to the new name, replacing another folder
  // standing there.
  void SetName(const std::string& value) override;
  std::string GetDescription() override { return fInfo.Description; }
  void SetDescription(const std::string& value) override { fInfo.Description = value; }
  std::string GetUrl() override { return fInfo.Url; }
  void SetUrl(const std::string& value) override { fInfo.Url = value; }
  int32_t GetMode() override { return fMode; }
  void SetMode(int32_t value) override { fMode = value; }
  std::string GetVersion() override { return fInfo.Version; }
  void SetVersion(const std::string& value) override { fInfo.Version = value; }
  std::string GetSystemId() const { return fInfo.SystemId; }
  void SetSystemId(const std::string& value) { fInfo.SystemId = value; }
  const TPackageInfo& Info() const noexcept { return fInfo; }
  // The folder last loaded; "" before.
  const std::string& Path() const noexcept { return fPath; }
  TSessionCachesAndSettings* Session() const noexcept { return fSession; }

  // --- Entries
  // The entry at the index; EListError outside the list.
  RefPtr<IPackageClass> Class(int32_t index) override;
  // The first class whose NAME equals the name (with case); null when none.
  RefPtr<IPackageClass> Class(const std::string& name) override;
  int32_t ClassCount() override { return fClasses.Count(); }
  RefPtr<IPackageClass> AddClass() override;
  // With a folder, deletes "classes/<NAME>" first; then removes the entry.
  void DeleteClass(int32_t index) override;
  // The first class whose NAME equals the name without regard to case; nothing when none.
  void DeleteClass(const std::string& name) override;
  // Drops the records of the first class whose NAME equals the name (without regard to
  // case) and, with a folder, deletes "classes/<NAME>/data".
  void DeleteClassData(const std::string& name) override;
  RefPtr<IPackageApp> App(int32_t index) override;
  // The first application whose NAME equals the name (with case); null when none.
  RefPtr<IPackageApp> App(const std::string& name) override;
  int32_t AppCount() override { return fApps.Count(); }
  RefPtr<IPackageApp> AddApp() override;
  // With a folder, deletes "apps/<NAME>.json" and "apps/<NAME>" first; then removes the entry.
  void DeleteApp(int32_t index) override;
  // The first application whose NAME equals the name (with case); nothing when none.
  void DeleteApp(const std::string& name) override;

  // --- Folder
  // Reads the folder in the mode (see the top of this file). A mode of -1 raises "Cannot
  // load package before setting the mode to Install or Create." and changes nothing; an
  // unknown mode lists one empty entry per name.
  void Load(const std::string& path, int32_t mode) override;
  // Writes the folder; only in install mode ("Cannot save a package in `create` mode."
  // otherwise, nothing written).
  void Save(const std::string& path) override;
  // The description in "package.json" of the folder: empty values (version "0.0.1") without
  // the file. Raises for text that is no JSON object, for a missing "description" and for
  // an "origin" or "links" object without its members.
  static TPackageInfo ReadPackageInfo(const std::string& path);
  // The text of "package.json" for the description.
  static std::string PackageJsonText(const TPackageInfo& info);
  // The staging folder of the package's applications below the applications root:
  // "node_modules/$installing/<name>" (no final "/"); raises for a name that is no single
  // path component.
  static std::string StagingFolder(const std::string& packageName);

private:
  TPackageClass* ClassAt(int32_t index) const { return fClasses.Get(index); }
  TPackageApp* AppAt(int32_t index) const { return fApps.Get(index); }
  void LoadClass(TPackageClass& entry, const std::string& name, const std::string& folder);
  void LoadApp(TPackageApp& entry, const std::string& name, const std::string& folder);

  TSessionCachesAndSettings* fSession;  // not counted
  int32_t fMode = kPackageModeNone;
  TInterfacedObjectList<TPackageClass> fClasses;
  TInterfacedObjectList<TPackageApp> fApps;
  TPackageInfo fInfo;
  std::string fPath;
};

// The session's new package, handed out as IPackage (mode -1, version "0.0.1"). A free function
// of this layer taking the session, not a session member: the session lies in a lower layer
// than TPackage.
RefPtr<IPackage> NewPackage(TSessionCachesAndSettings& session);

}  // namespace velmoran
