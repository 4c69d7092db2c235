// TPackageApp: one application of an application package. Its record lies in
// "apps/<NAME>.json" (the record stream form dsfJS, the value fields only) and its files in
// the folder "apps/<NAME>", with their folder structure.
//
// Ownership: the package owns its entries; the entry's back reference to the package is not
// counted.
//
// Threads: one thread at a time.
#pragma once

#include <string>

#include "client/application/app/application.h"
#include "common/base/v8_object.h"

namespace velmoran {

class TPackage;

inline constexpr const char* IID_IPackageApp = "{8b8dfa0f-6106-4b56-a449-6e24b82dba02}";

class IPackageApp : public virtual IBaseInterface {
public:
  virtual RefPtr<IApplication> GetApp() = 0;
  virtual void SetApp(IApplication* value) = 0;
  virtual void Load(const std::string& folder) = 0;
  virtual void Save(const std::string& folder) = 0;
};

class TPackageApp : public Tv8Object, public virtual IPackageApp {
public:
  explicit TPackageApp(TPackage* package);

  RefPtr<IApplication> GetApp() override { return fApp; }
  void SetApp(IApplication* value) override { fApp = RefPtr<IApplication>(value); }
  // Nothing unless both the folder and "<folder>.json" exist. Otherwise a new application
  // record of the package (TPackageApplication) is read from the file; its staging folder is
  // cleared; an application of TYP "M" gets one compressed file without name whose local
  // copy is the whole folder, any other one file entry per file of the folder (folder
  // entries for its subfolders, recursively). The record becomes the entry's application.
  void Load(const std::string& folder) override;
  // Nothing without an application. Otherwise the folder is made or emptied, the record
  // written to "<folder>.json" and its files (fetched first) copied into the folder.
  void Save(const std::string& folder) override;

  TPackage* Package() const noexcept { return fPackage; }
  // The application's NAME; "" without one.
  std::string Name();

private:
  TPackage* fPackage;  // the owner, not counted
  RefPtr<IApplication> fApp;
};

}  // namespace velmoran
