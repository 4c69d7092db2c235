// TClientSession: storages (reading, maintaining, testing and backing them up) and number
// generators.
#include "communication/session_socket.h"

#include "common/contracts/storage_settings.h"
#include "common/model/data_interface.h"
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
  // The callback below sets this by reference, so it holds the byte count only after the frame has
  // been copied.
  int64_t copied = 0;
  WriteFileAtomically(
      targetPath,
      [&](const TAtomicFileWriter& write) {
        // The call is made inside the callback and stays in scope until the copy ends, because the
        // frame is read from its stream. A request that raises leaves through WriteFileAtomically
        // before anything has been passed to the writer.
        TCatalogueCall call(connection, op);
        call.Run({Variant(id), Variant(targetPath)});
        copied = CopyFrameTo(call.FirstFrameStream(), write);
      },
      kSavedFileMode);
  // False means that the frame held no bytes; a failed request raises instead. A frame of 1 byte
  // gives true, one of 0 bytes false.
  return copied > 0;
}

// Add and edit send the same twenty values, in the order of the catalogue's keys; the
// passwords travel only over TLS.
void PostStorage(TSocketClientConnection& connection, Op op, const TStorageSettings& s) {
  TCatalogueCall call(connection, op);
  // The list is positional and mostly strings, so two swapped neighbours would still compile and
  // reach the server under each other's key.
  call.Send({Variant(s.ID), Variant(s.Type), Variant(s.Name), Variant(s.Label), Variant(s.Description),
             Variant(s.ReplicateGrantees), Variant(s.ReadOnly), Variant(s.Options), Variant(s.DataName),
             Variant(s.DataHost), Variant(s.DataUser), Variant(s.DataPassword), Variant(s.DataCharset),
             Variant(s.DataUTC), Variant(s.DataDriver), Variant(s.FileName), Variant(s.FileHost),
             Variant(s.FileUser), Variant(s.FilePassword), Variant(s.FileDriver)});
  // One non-empty password is enough: with DataPassword "x" and FilePassword "" the flag is true,
  // and on a plain connection the post raises EClientError before any byte is written. With both
  // empty the request may also go over plain TCP.
  call.Post({.requireTLS = !s.DataPassword.empty() || !s.FilePassword.empty()});
}

// The result is never false: a test that the server reports as failed raises, so callers must
// catch the exception to learn of it.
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
  // The class is selected by a separate catalogue operation; nothing is filtered on the client.
  TCatalogueCall call(*fSocketConnection, Op::StoragesReadOfClass);
  return call.Run({Variant(dataClassID)}).FirstData();
}

void TClientSession::StorageAdd(const TStorageSettings& storage) {
  PostStorage(*fSocketConnection, Op::StorageAdd, storage);
}

// Every field is sent, not just the changed ones, so the caller must fill in the whole record; a
// password left empty is sent as an empty string.
void TClientSession::StorageEdit(const TStorageSettings& storage) {
  PostStorage(*fSocketConnection, Op::StorageEdit, storage);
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
  // The operation and its name are given separately and nothing checks that they agree, so change
  // them together.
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
  // The force flag is just passed on as the sixth value; no check here depends on it.
  TCatalogueCall(*fSocketConnection, Op::GeneratorEdit)
      .Run({Variant(id), Variant(name), Variant(code), Variant(start), Variant(increment), Variant(forceUpdate)});
}

void TClientSession::GeneratorDelete(const std::string& id, const std::string& name) {
  TCatalogueCall(*fSocketConnection, Op::GeneratorDelete).Run({Variant(id), Variant(name)});
}

Variant TClientSession::GeneratorNextValue(const std::string& name) {
  TCatalogueCall call(*fSocketConnection, Op::GeneratorNextValue);
  // The generator is addressed by name alone, without its id. The number comes back as a Variant,
  // and its conversion is left to the caller.
  return call.Run({Variant(name)}).Result("VALUE");
}

}  // namespace velmoran
