// TClientSession: storages (reading, maintaining, testing and backing them up) and number
// generators.
#include "communication/session_socket.h"

#include "communication/frame_file.h"
#include "communication/request_catalogue.h"

namespace velmoran {

namespace {

using Op = TCatalogueOp;

// A backup: the temporary file exists before the request is sent, so a target that
// cannot be made fails first; the target takes the frame only once it is complete.
bool BackUp(TSocketClientConnection& connection, Op op, const char* operation, const std::string& id,
            const std::string& targetPath) {
  RequireFilePath(targetPath, operation);
  int64_t copied = 0;
  WriteFileAtomically(
      targetPath,
      [&](const TAtomicFileWriter& write) {
        TCatalogueCall call(connection, op);
        call.Run({Variant(id), Variant(targetPath)});
        copied = CopyFrameTo(call.FirstFrameStream(), write);
      },
      kSavedFileMode);
  return copied > 0;
}

// Add and edit send the same twenty values; the passwords travel only over TLS.
template <class... Values>
void PostStorage(TSocketClientConnection& connection, Op op, const std::string& dataPassword,
                 const std::string& filePassword, const Values&... values) {
  TCatalogueCall call(connection, op);
  call.Send({Variant(values)...});
  call.Post({.requireTLS = !dataPassword.empty() || !filePassword.empty()});
}

bool TestConnection(TSocketClientConnection& connection, Op op, const std::string& id) {
  TCatalogueCall(connection, op).Run({Variant(id)});
  return true;
}

}  // namespace

RefPtr<IData> TClientSession::StoragesRead() {
  TCatalogueCall call(*fSocketConnection, Op::StoragesRead);
  return call.Run({}).FirstData();
}

RefPtr<IData> TClientSession::StoragesRead(const std::string& dataClassID) {
  TCatalogueCall call(*fSocketConnection, Op::StoragesReadOfClass);
  return call.Run({Variant(dataClassID)}).FirstData();
}

void TClientSession::StorageAdd(const std::string& id, const TStorageType& storageType, const std::string& name,
                                const std::string& label, const std::string& description, bool replicateGrantees,
                                bool readOnly, const std::string& options, const std::string& dataStorageName,
                                const std::string& dataHostName, const std::string& dataUserName,
                                const std::string& dataPassword, const std::string& dataCharacterSet, bool dataUTC,
                                const std::string& dataDriver, const std::string& fileStorageName,
                                const std::string& fileHostName, const std::string& fileUserName,
                                const std::string& filePassword, const std::string& fileDriver) {
  PostStorage(*fSocketConnection, Op::StorageAdd, dataPassword, filePassword, id, storageType, name, label, description,
              replicateGrantees, readOnly, options, dataStorageName, dataHostName, dataUserName, dataPassword,
              dataCharacterSet, dataUTC, dataDriver, fileStorageName, fileHostName, fileUserName, filePassword,
              fileDriver);
}

void TClientSession::StorageEdit(const std::string& id, const TStorageType& storageType, const std::string& name,
                                 const std::string& label, const std::string& description, bool replicateGrantees,
                                 bool readOnly, const std::string& options, const std::string& dataStorageName,
                                 const std::string& dataHostName, const std::string& dataUserName,
                                 const std::string& dataPassword, const std::string& dataCharacterSet, bool dataUTC,
                                 const std::string& dataDriver, const std::string& fileStorageName,
                                 const std::string& fileHostName, const std::string& fileUserName,
                                 const std::string& filePassword, const std::string& fileDriver) {
  PostStorage(*fSocketConnection, Op::StorageEdit, dataPassword, filePassword, id, storageType, name, label, description,
              replicateGrantees, readOnly, options, dataStorageName, dataHostName, dataUserName, dataPassword,
              dataCharacterSet, dataUTC, dataDriver, fileStorageName, fileHostName, fileUserName, filePassword,
              fileDriver);
}

void TClientSession::StorageDelete(const std::string& id) {
  TCatalogueCall(*fSocketConnection, Op::StorageDelete).Run({Variant(id)});
}

bool TClientSession::StorageTestFileStorageConnection(const std::string& storageID) {
  return TestConnection(*fSocketConnection, Op::StorageTestFileStorageConnection, storageID);
}

bool TClientSession::StorageTestDataStorageConnection(const std::string& storageID) {
  return TestConnection(*fSocketConnection, Op::StorageTestDataStorageConnection, storageID);
}

bool TClientSession::StorageBackupDataStorage(const std::string& id, const std::string& targetPath) {
  return BackUp(*fSocketConnection, Op::StorageBackupDataStorage, "StorageBackupDataStorage", id, targetPath);
}

bool TClientSession::StorageBackupFileStorage(const std::string& id, const std::string& targetPath) {
  return BackUp(*fSocketConnection, Op::StorageBackupFileStorage, "StorageBackupFileStorage", id, targetPath);
}

// ---- Generators --------------------------------------------------------------------------------

RefPtr<IData> TClientSession::GeneratorsRead() {
  TCatalogueCall call(*fSocketConnection, Op::GeneratorsRead);
  return call.Run({}).FirstData();
}

void TClientSession::GeneratorAdd(const std::string& id, const std::string& name, const std::string& code,
                                  int32_t start, int32_t increment) {
  TCatalogueCall(*fSocketConnection, Op::GeneratorAdd)
      .Run({Variant(id), Variant(name), Variant(code), Variant(start), Variant(increment)});
}

void TClientSession::GeneratorEdit(const std::string& id, const std::string& name, const std::string& code,
                                   int32_t start, int32_t increment, bool forceUpdate) {
  TCatalogueCall(*fSocketConnection, Op::GeneratorEdit)
      .Run({Variant(id), Variant(name), Variant(code), Variant(start), Variant(increment), Variant(forceUpdate)});
}

void TClientSession::GeneratorDelete(const std::string& id, const std::string& name) {
  TCatalogueCall(*fSocketConnection, Op::GeneratorDelete).Run({Variant(id), Variant(name)});
}

Variant TClientSession::GeneratorNextValue(const std::string& name) {
  TCatalogueCall call(*fSocketConnection, Op::GeneratorNextValue);
  return call.Run({Variant(name)}).Result("VALUE");
}

}  // namespace velmoran
