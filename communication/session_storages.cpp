// TClientSession: the server's storages and generators.
#include "communication/session_socket.h"

namespace velmoran {

RefPtr<IData> TClientSession::StoragesRead() { NotSupported("StoragesRead"); }
RefPtr<IData> TClientSession::StoragesRead(const std::string&) { NotSupported("StoragesRead"); }
void TClientSession::StorageAdd(const std::string&, const TStorageType&, const std::string&, const std::string&, const std::string&, bool, bool, const std::string&, const std::string&, const std::string&, const std::string&, const std::string&, const std::string&, bool, const std::string&, const std::string&, const std::string&, const std::string&, const std::string&, const std::string&) { NotSupported("StorageAdd"); }
void TClientSession::StorageEdit(const std::string&, const TStorageType&, const std::string&, const std::string&, const std::string&, bool, bool, const std::string&, const std::string&, const std::string&, const std::string&, const std::string&, const std::string&, bool, const std::string&, const std::string&, const std::string&, const std::string&, const std::string&, const std::string&) { NotSupported("StorageEdit"); }
void TClientSession::StorageDelete(const std::string&) { NotSupported("StorageDelete"); }
bool TClientSession::StorageTestFileStorageConnection(const std::string&) { NotSupported("StorageTestFileStorageConnection"); }
bool TClientSession::StorageTestDataStorageConnection(const std::string&) { NotSupported("StorageTestDataStorageConnection"); }
bool TClientSession::StorageBackupDataStorage(const std::string&, const std::string&) { NotSupported("StorageBackupDataStorage"); }
bool TClientSession::StorageBackupFileStorage(const std::string&, const std::string&) { NotSupported("StorageBackupFileStorage"); }
RefPtr<IData> TClientSession::GeneratorsRead() { NotSupported("GeneratorsRead"); }
void TClientSession::GeneratorAdd(const std::string&, const std::string&, const std::string&, int32_t, int32_t) { NotSupported("GeneratorAdd"); }
void TClientSession::GeneratorEdit(const std::string&, const std::string&, const std::string&, int32_t, int32_t, bool) { NotSupported("GeneratorEdit"); }
void TClientSession::GeneratorDelete(const std::string&, const std::string&) { NotSupported("GeneratorDelete"); }
Variant TClientSession::GeneratorNextValue(const std::string&) { NotSupported("GeneratorNextValue"); }

}  // namespace velmoran
