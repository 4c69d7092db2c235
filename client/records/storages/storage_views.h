// The database and file-store settings of a storage record. A record that belongs to a data
// class (an attachment in a data class's list) carries no settings of its own: there every
// getter but the name answers empty (UTC true) and every setter does nothing. Passwords are
// kept enciphered in the record.
//
// Threads: one thread at a time, as their storage record.
#pragma once

#include <string>

#include "common/base/v8_object.h"
#include "common/query/storage_interface.h"

namespace velmoran {

class TDataClassStorage;

class TDataStorage : public Tv8Object, public virtual IDataStorage {
public:
  explicit TDataStorage(TDataClassStorage* storage) : fDataClassStorage(storage) {}
  std::string GetDriver() override { return Get("DSDRIVER"); }
  void SetDriver(const std::string& value) override { Set("DSDRIVER", value); }
  void SetName(const std::string& value) override { Set("DSNAME", value); }
  std::string GetName() override;
  void SetPassword(const std::string& value) override;
  std::string GetPassword() override;
  void SetUserName(const std::string& value) override { Set("DSUSER", value); }
  std::string GetUserName() override { return Get("DSUSER"); }
  void SetHostName(const std::string& value) override { Set("DSHOST", value); }
  std::string GetHostName() override { return Get("DSHOST"); }
  void SetCharset(const std::string& value) override { Set("DSCHARSET", value); }
  std::string GetCharset() override { return Get("DSCHARSET"); }
  bool GetUTC() override;
  void SetUTC(bool value) override;
  bool TestConnection() override;
  bool Backup(const std::string& path) override;
  void Save();

private:
  std::string Get(const char* field);
  void Set(const char* field, const std::string& value);
  TDataClassStorage* fDataClassStorage;  // not counted: the record holds this view
};

class TFileStorage : public Tv8Object, public virtual IFileStorage {
public:
  explicit TFileStorage(TDataClassStorage* storage) : fDataClassStorage(storage) {}
  std::string GetName() override;
  void SetName(const std::string& value) override { Set("FSNAME", value); }
  std::string GetDriver() override { return Get("FSDRIVER"); }
  void SetDriver(const std::string& value) override { Set("FSDRIVER", value); }
  std::string GetHostName() override { return Get("FSHOST"); }
  void SetHostName(const std::string& value) override { Set("FSHOST", value); }
  std::string GetUserName() override { return Get("FSUSER"); }
  void SetUserName(const std::string& value) override { Set("FSUSER", value); }
  std::string GetPassword() override;
  void SetPassword(const std::string& value) override;
  void FileArchive(const std::string& filePath, std::string& archiveID) override;
  void FileRetrieve(const std::string& archiveID, std::string& filePath) override;
  void FileDelete(const std::string& archiveID) override;
  bool TestConnection() override;
  bool Backup(const std::string& path) override;
  void Save();

private:
  std::string Get(const char* field);
  void Set(const char* field, const std::string& value);
  TDataClassStorage* fDataClassStorage;  // not counted
};

}  // namespace velmoran
