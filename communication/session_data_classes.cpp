// TClientSession: data classes, their metadata, scripts and dependencies, and their
// storages and schemas.
#include "communication/session_socket.h"

namespace velmoran {

RefPtr<ISchemaVerifies> TClientSession::DataClassStorageAttach(IDataClass*, IStorage*, bool, bool, TStringArray*) { NotSupported("DataClassStorageAttach"); }
bool TClientSession::DataClassStorageDetach(IDataClass*, IStorage*, bool, TStringArray*) { NotSupported("DataClassStorageDetach"); }
RefPtr<ISchemaVerifies> TClientSession::DataClassStorageCreate(IDataClass*, IStorage*, TSchemaKinds, TStringArray*) { NotSupported("DataClassStorageCreate"); }
std::string TClientSession::DataClassStorageCreateDDL(IDataClass*, IStorage*, TSchemaKinds) { NotSupported("DataClassStorageCreateDDL"); }
std::string TClientSession::DataClassStorageAlterDDL(IDataClass*, IStorage*, TSchemaKinds) { NotSupported("DataClassStorageAlterDDL"); }
void TClientSession::DataClassStorageUpdate(IDataClass*, IStorage*, bool) { NotSupported("DataClassStorageUpdate"); }
RefPtr<ISchemaVerifies> TClientSession::DataClassSchemaAlter(IDataClass*, IStorage*, const TStringArray&, const TStringArray&, TStringArray*) { NotSupported("DataClassSchemaAlter"); }
RefPtr<ISchemaVerifies> TClientSession::DataClassSchemaDrop(IDataClass*, IStorage*, const TStringArray&, const TStringArray&, TStringArray*) { NotSupported("DataClassSchemaDrop"); }
RefPtr<ISchemaVerifies> TClientSession::DataClassSchemaRebuild(IDataClass*, IStorage*, const TStringArray&, const TStringArray&, TStringArray*) { NotSupported("DataClassSchemaRebuild"); }
RefPtr<ISchemaVerifies> TClientSession::DataClassStorageVerify(IDataClass*, IStorage*) { NotSupported("DataClassStorageVerify"); }
void TClientSession::DataClassDocumentSchema(IDataClass*, IStorage*) { NotSupported("DataClassDocumentSchema"); }
void TClientSession::DataClassAccessSchema(IDataClass*, IStorage*) { NotSupported("DataClassAccessSchema"); }
void TClientSession::DataClassAdd(ITransaction*, const std::string&, IParameters*, TStream*, TStream*, TStream*, IFileTransfer*, ILogAttributes*) { NotSupported("DataClassAdd"); }
void TClientSession::DataClassEdit(ITransaction*, const std::string&, const std::string&, IParameters*, TStream*, TStream*, TStream*, IFileTransfer*, bool, ILogAttributes*) { NotSupported("DataClassEdit"); }
void TClientSession::DataClassDelete(ITransaction*, const std::string&, const std::string&, ILogAttributes*) { NotSupported("DataClassDelete"); }
RefPtr<IClassMetadatas> TClientSession::DataClassGetMetadata(ITransaction*, IDataClass*, TDateTime) { NotSupported("DataClassGetMetadata"); }
void TClientSession::DataClassSetMetadata(ITransaction*, IDataClass*, const std::string&, const std::string&, const std::string&) { NotSupported("DataClassSetMetadata"); }
void TClientSession::DataClassSaveScript(ITransaction*, IDataClass*, TStream*) { NotSupported("DataClassSaveScript"); }
RefPtr<IData> TClientSession::DataClassDependencysRead(ITransaction*, IDataClass*, TDataClassTypes::DependencyRelation) { NotSupported("DataClassDependencysRead"); }
void TClientSession::DataClassDependencyEdit(ITransaction*, const std::string&, const std::string&, IDataClass*, const std::string&, IDataClass*, const std::string&, TDataClassTypes::DependencyType, TDataClassTypes::DependencyRelation, int32_t) { NotSupported("DataClassDependencyEdit"); }

}  // namespace velmoran
