// TClientSession: data classes, their metadata, scripts and dependencies, and their
// storages and schemas.
#include "communication/session_socket.h"

#include "common/base/var_utils.h"
#include "common/model/attributes.h"
#include "common/model/class_definition.h"
#include "common/model/data_interface.h"
#include "common/model/file_transfer.h"
#include "common/query/schema_verify.h"
#include "communication/request_catalogue.h"

namespace velmoran {

using Op = TCatalogueOp;

namespace {


// The findings the server reports under "VERIFY", for the class in the storage, made for
// the session that asked.
RefPtr<ISchemaVerifies> LoadVerifies(ISession* session, TCatalogueCall& call, IDataClass* dataClass,
                                     IStorage* storage) {
  // The constructor takes the storage before the class, the reverse of this function's own
  // parameters. The RefPtr owns the object before it is loaded, so it is released if loading
  // raises.
  RefPtr<ISchemaVerifies> verifies(New<TSchemaVerifies>(session, storage, dataClass));
  verifies->LoadFromString(call.Result("VERIFY").AsString());
  return verifies;
}

// The first parameters of every class-storage request: the storage's name and the class's.
struct TClassStorage {
  // Members are initialized in the order of this declaration, so the storage's name is asked for
  // before the class's. The operation text comes from the catalogue row of the op, so each caller
  // must pass the same op here as to its TCatalogueCall.
  Variant storage, cls;
  TClassStorage(IDataClass* dataClass, IStorage* store, TCatalogueOp op)
      : storage(RequiredName(store, CatalogueRow(op).operation)),
        cls(RequiredName(dataClass, CatalogueRow(op).operation)) {}
};

// The state messages when the caller wants them, then the verification when reported.
RefPtr<ISchemaVerifies> MessagesAndVerifies(ISession* session, TCatalogueCall& call, TStringArray* messages,
                                            IDataClass* dataClass, IStorage* storage) {
  // The caller's array is replaced, not added to, and a null pointer means that the messages are
  // not wanted. They are stored before the findings are loaded, so the caller has them even if
  // that loading raises.
  if (messages) *messages = TextArrayResult(call.Result("STATEMSGS"));
  // A nullptr result means that the server reported no verification, which is different from a
  // verification without findings; callers have to allow for it.
  return call.Has("VERIFY") ? LoadVerifies(session, call, dataClass, storage) : nullptr;
}

// The set travels as a number made of its bits: Bits() of 5 is sent as 5. The cast keeps only the
// low eight bits, so 256 would be sent as 0, and the set must stay within eight kinds.
Variant Kinds(TSchemaKinds kinds) { return Variant(static_cast<uint8_t>(kinds.Bits())); }

}  // namespace

// ---- Class storages and schemas ----------------------------------------------------------------

RefPtr<ISchemaVerifies> TClientSession::DataClassStorageAttach(IDataClass* dataClass, IStorage* storage,
                                                               bool createSchema, bool active,
                                                               TStringArray* messages) {
  // The names are taken before the call object exists, so a name that is refused raises before
  // anything is sent. The other class-storage methods keep the same order.
  const TClassStorage names(dataClass, storage, Op::DataClassStorageAttach);
  TCatalogueCall call(*fSocketConnection, Op::DataClassStorageAttach);
  // Run gets bare values without names, so the position alone tells them apart. The two flags have
  // the same type, and swapping them would compile and change the meaning of the request.
  call.Run({names.storage, names.cls, Variant(createSchema), Variant(active)});
  return MessagesAndVerifies(this, call, messages, dataClass, storage);
}

// Reads the messages itself instead of using MessagesAndVerifies, because its answer is a yes or
// no and not a set of findings.
bool TClientSession::DataClassStorageDetach(IDataClass* dataClass, IStorage* storage, bool deleteSchema,
                                            TStringArray* messages) {
  const TClassStorage names(dataClass, storage, Op::DataClassStorageDetach);
  TCatalogueCall call(*fSocketConnection, Op::DataClassStorageDetach);
  call.Run({names.storage, names.cls, Variant(deleteSchema)});
  if (messages) *messages = TextArrayResult(call.Result("STATEMSGS"));
  // The answer is what the server put under "STATE", so a call that returns without raising can
  // still mean that the detach did not succeed; callers must look at the result.
  return V2Bool(call.Result("STATE"), false);
}

RefPtr<ISchemaVerifies> TClientSession::DataClassStorageCreate(IDataClass* dataClass, IStorage* storage,
                                                               TSchemaKinds kinds, TStringArray* messages) {
  const TClassStorage names(dataClass, storage, Op::DataClassStorageCreate);
  TCatalogueCall call(*fSocketConnection, Op::DataClassStorageCreate);
  call.Run({names.storage, names.cls, Kinds(kinds)});
  return MessagesAndVerifies(this, call, messages, dataClass, storage);
}

// Sends the same parameters as DataClassStorageCreate under another op and reads back only the
// text under "CREATEDDL"; state messages and findings are not looked at.
std::string TClientSession::DataClassStorageCreateDDL(IDataClass* dataClass, IStorage* storage, TSchemaKinds kinds) {
  const TClassStorage names(dataClass, storage, Op::DataClassStorageCreateDDL);
  TCatalogueCall call(*fSocketConnection, Op::DataClassStorageCreateDDL);
  call.Run({names.storage, names.cls, Kinds(kinds)});
  return call.Result("CREATEDDL").AsString();
}

std::string TClientSession::DataClassStorageAlterDDL(IDataClass* dataClass, IStorage* storage, TSchemaKinds kinds) {
  const TClassStorage names(dataClass, storage, Op::DataClassStorageAlterDDL);
  TCatalogueCall call(*fSocketConnection, Op::DataClassStorageAlterDDL);
  call.Run({names.storage, names.cls, Kinds(kinds)});
  return call.Result("ALTERDDL").AsString();
}

// Nothing is read from the answer, so a temporary call object is enough; it lives until the end of
// the statement.
void TClientSession::DataClassStorageUpdate(IDataClass* dataClass, IStorage* storage, bool active) {
  const TClassStorage names(dataClass, storage, Op::DataClassStorageUpdate);
  TCatalogueCall(*fSocketConnection, Op::DataClassStorageUpdate).Run({names.storage, names.cls, Variant(active)});
}

namespace {

// The common body of alter, drop and rebuild, which differ only in the op. It is a free function,
// so the session that the findings are made for and the connection are passed in. The field names
// go before the index names; both are arrays of the same type, so a swap would go unnoticed by the
// compiler.
RefPtr<ISchemaVerifies> ChangeSchema(ISession* session, TSocketClientConnection& connection, TCatalogueOp op,
                                     IDataClass* dataClass, IStorage* storage, const TStringArray& fieldNames,
                                     const TStringArray& indexNames, TStringArray* messages) {
  const TClassStorage names(dataClass, storage, op);
  TCatalogueCall call(connection, op);
  call.Run({names.storage, names.cls, TextArrayParam(fieldNames), TextArrayParam(indexNames)});
  return MessagesAndVerifies(session, call, messages, dataClass, storage);
}

}  // namespace

RefPtr<ISchemaVerifies> TClientSession::DataClassSchemaAlter(IDataClass* dataClass, IStorage* storage,
                                                             const TStringArray& fieldNames,
                                                             const TStringArray& indexNames, TStringArray* messages) {
  return ChangeSchema(this, *fSocketConnection, Op::DataClassSchemaAlter, dataClass, storage, fieldNames, indexNames,
                      messages);
}

RefPtr<ISchemaVerifies> TClientSession::DataClassSchemaDrop(IDataClass* dataClass, IStorage* storage,
                                                            const TStringArray& fieldNames,
                                                            const TStringArray& indexNames, TStringArray* messages) {
  return ChangeSchema(this, *fSocketConnection, Op::DataClassSchemaDrop, dataClass, storage, fieldNames, indexNames,
                      messages);
}

RefPtr<ISchemaVerifies> TClientSession::DataClassSchemaRebuild(IDataClass* dataClass, IStorage* storage,
                                                               const TStringArray& fieldNames,
                                                               const TStringArray& indexNames,
                                                               TStringArray* messages) {
  return ChangeSchema(this, *fSocketConnection, Op::DataClassSchemaRebuild, dataClass, storage, fieldNames, indexNames,
                      messages);
}

// Reads "VERIFY" without asking Has first, because the findings are the whole answer here. Unlike
// attach, create and the schema changes, it therefore has no nullptr result for a missing
// verification.
RefPtr<ISchemaVerifies> TClientSession::DataClassStorageVerify(IDataClass* dataClass, IStorage* storage) {
  const TClassStorage names(dataClass, storage, Op::DataClassStorageVerify);
  TCatalogueCall call(*fSocketConnection, Op::DataClassStorageVerify);
  call.Run({names.storage, names.cls});
  return LoadVerifies(this, call, dataClass, storage);
}

void TClientSession::DataClassDocumentSchema(IDataClass* dataClass, IStorage* storage) {
  const TClassStorage names(dataClass, storage, Op::DataClassDocumentSchema);
  TCatalogueCall(*fSocketConnection, Op::DataClassDocumentSchema).Run({names.storage, names.cls});
}

void TClientSession::DataClassAccessSchema(IDataClass* dataClass, IStorage* storage) {
  const TClassStorage names(dataClass, storage, Op::DataClassAccessSchema);
  TCatalogueCall(*fSocketConnection, Op::DataClassAccessSchema).Run({names.storage, names.cls});
}

// ---- Data-class records ------------------------------------------------------------------------

namespace {

// The plan travels as its JSON text, after its files were given their frames.
Variant PlanText(IFileTransfer* plan) { return plan ? Variant(plan->ToString()) : Variant(); }

}  // namespace

// The order of the steps matters: Upload prepares the plan's files, PlanText then writes the plan
// as it stands after that, and Download follows once Run has returned. Building the text before
// Upload would send a plan without its frames. All three steps use one call object, and if Run
// raises, Download is not reached.
void TClientSession::DataClassAdd(ITransaction* transaction, const std::string& dataClassID,
                                  IParameters* attributes, TStream* definition, TStream* attributesLayout,
                                  TStream* script, IFileTransfer* fileTransfer, ILogAttributes* changeLog) {
  TCatalogueCall call(*fSocketConnection, Op::DataClassAdd, transaction);
  call.Upload(fileTransfer);
  // Definition, layout and script are all streams passed through BytesParam, so only their order
  // tells them apart. A null plan goes out as an empty Variant.
  call.Run({Variant(dataClassID), ObjectParam(attributes), BytesParam(definition), BytesParam(attributesLayout),
            BytesParam(script), ObjectParam(changeLog), PlanText(fileTransfer)});
  call.Download(fileTransfer);
}

void TClientSession::DataClassEdit(ITransaction* transaction, const std::string& dataClassID,
                                   const std::string& dataClassVersionID, IParameters* attributes,
                                   TStream* definition, TStream* attributesLayout, TStream* script,
                                   IFileTransfer* fileTransfer, bool unlockRecord, ILogAttributes* changeLog) {
  TCatalogueCall call(*fSocketConnection, Op::DataClassEdit, transaction);
  call.Upload(fileTransfer);
  // The order is that of the request and not of the method's parameters: unlockRecord comes second
  // although it is nearly last in the signature, and the version id follows the attributes.
  call.Run({Variant(dataClassID), Variant(unlockRecord), ObjectParam(attributes), Variant(dataClassVersionID),
            BytesParam(definition), BytesParam(attributesLayout), BytesParam(script), ObjectParam(changeLog),
            PlanText(fileTransfer)});
  call.Download(fileTransfer);
}

void TClientSession::DataClassDelete(ITransaction* transaction, const std::string& dataClassID,
                                     const std::string& dataClassName, ILogAttributes* changeLog) {
  TCatalogueCall(*fSocketConnection, Op::DataClassDelete, transaction)
      .Run({Variant(dataClassID), Variant(dataClassName), ObjectParam(changeLog)});
}

// A null class is accepted here, unlike in DataClassSetMetadata, and is sent as an empty Variant
// in place of an id.
RefPtr<IClassMetadatas> TClientSession::DataClassGetMetadata(ITransaction* transaction, IDataClass* dataClass,
                                                             TDateTime modifiedAfter) {
  TCatalogueCall call(*fSocketConnection, Op::DataClassGetMetadata, transaction);
  call.Run({dataClass ? Variant(dataClass->GetID()) : Variant(), Variant::FromDate(modifiedAfter)});
  // Without "meta" in the answer the result is nullptr and not an empty collection, so callers
  // must test it before use.
  if (!call.Has("meta")) return nullptr;
  RefPtr<IClassMetadatas> metadatas(New<TClassMetadatas>());
  metadatas->FromString(call.Result("meta").AsString());
  return metadatas;
}

namespace {

// RequiredName is called for its check alone and its result is dropped; the dereference on the
// next line relies on that check having refused a null class. The metadata and script requests
// name the class by id, while the storage and dependency requests use its name.
std::string RequiredID(IDataClass* dataClass, std::string_view operation) {
  RequiredName(dataClass, operation);
  return dataClass->GetID();
}

}  // namespace

// The definition, layout and script are sent as text here, whereas DataClassAdd and DataClassEdit
// send them as bytes from streams.
void TClientSession::DataClassSetMetadata(ITransaction* transaction, IDataClass* dataClass,
                                          const std::string& definition, const std::string& attributesLayout,
                                          const std::string& script) {
  // The id is worked out while the arguments are evaluated, so a refused class raises before Run
  // is entered. The operation text is a literal here and does not follow a change in the
  // catalogue.
  TCatalogueCall(*fSocketConnection, Op::DataClassSetMetadata, transaction)
      .Run({Variant(RequiredID(dataClass, "DataClassSetMetadata")), Variant(definition), Variant(attributesLayout),
            Variant(script)});
}

void TClientSession::DataClassSaveScript(ITransaction* transaction, IDataClass* dataClass, TStream* script) {
  TCatalogueCall(*fSocketConnection, Op::DataClassSaveScript, transaction)
      .Run({Variant(RequiredID(dataClass, "DataClassSaveScript")), BytesParam(script)});
}

// ---- Dependencies ------------------------------------------------------------------------------

RefPtr<IData> TClientSession::DataClassDependencysRead(ITransaction* transaction, IDataClass* dataClass,
                                                       TDataClassTypes::DependencyRelation relation) {
  TCatalogueCall call(*fSocketConnection, Op::DataClassDependencysRead, transaction);
  // The relation is sent as its underlying number, so renumbering the enumeration would change
  // what the server is asked for.
  call.Run({Variant(RequiredName(dataClass, "DataClassDependencysRead")), Variant(static_cast<uint8_t>(relation))});
  return call.FirstData();
}

void TClientSession::DataClassDependencyEdit(ITransaction* transaction, const std::string& label,
                                             const std::string& scriptName, IDataClass* dataClass,
                                             const std::string& fieldName, IDataClass* refDataClass,
                                             const std::string& refFieldName, TDataClassTypes::DependencyType type,
                                             TDataClassTypes::DependencyRelation relation, int32_t position) {
  // Both classes are required and sent by name, each followed by its own field name. Label and
  // script name come first in the signature but go after the type here, and the relation and
  // position close the list; keep this order when adding a parameter.
  TCatalogueCall(*fSocketConnection, Op::DataClassDependencyEdit, transaction)
      .Run({Variant(RequiredName(dataClass, "DataClassDependencyEdit")), Variant(fieldName),
            Variant(RequiredName(refDataClass, "DataClassDependencyEdit")), Variant(refFieldName),
            Variant(static_cast<uint8_t>(type)), Variant(label), Variant(scriptName),
            Variant(static_cast<uint8_t>(relation)), Variant(position)});
}

}  // namespace velmoran
