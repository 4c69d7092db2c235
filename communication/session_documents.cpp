// TClientSession: documents, their versions and check-in and check-out, and their files.
#include "communication/session_socket.h"

#include "common/base/types.h"
#include "common/model/attributes.h"
#include "common/model/data_interface.h"
#include "common/model/file_transfer.h"
#include "communication/frame_file.h"
#include "communication/request_catalogue.h"

namespace velmoran {

namespace {

using Op = TCatalogueOp;

// Every version id followed by CR LF, the last one included.
Variant VersionList(const TStringArray& versionIDs) {
  // Joins the ids in list order and keeps duplicates. {"A", "B"} becomes "A", CR LF, "B", CR LF,
  // and an empty list becomes an empty text, so the request still carries its third value.
  std::string text;
  for (const std::string& id : versionIDs) text += id + "\r\n";
  return Variant(text);
}

// Shared body of DocumentFinalize and DocumentPack, whose requests differ only in the operation.
// Nothing is read from the answer here.
void PostVersions(TSocketClientConnection& connection, Op op, ITransaction* transaction, IDataClass* dataClass,
                  const std::string& id, const TStringArray& versionIDs) {
  TCatalogueCall call(connection, op, transaction);
  // The catalogue row of the operation supplies the name that the other methods pass to
  // RequiredName as a literal, so this helper stays correct for whichever operation it is given.
  // The three values are positional: class, document id, version list.
  call.Run({Variant(RequiredName(dataClass, CatalogueRow(op).operation)), Variant(id), VersionList(versionIDs)});
}

}  // namespace

void TClientSession::DocumentAdd(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                                 IParameters* attributes, IFileTransfer* fileTransfer, bool checkIn,
                                 ILogAttributes* changeLog) {
  // The name is taken before the call exists. Written inside Run's list, it would be evaluated
  // only after Upload had already handled the file transfer.
  const std::string className = RequiredName(dataClass, "DocumentAdd");
  TCatalogueCall call(*fSocketConnection, Op::DocumentAdd, transaction);
  // The chain runs left to right: upload, request, then download. The same file transfer takes
  // part in all three steps, since it also travels as the last value of the request. The values
  // are positional, and checkIn goes ahead of the attributes although it comes after them in the
  // parameter list.
  call.Upload(fileTransfer)
      .Run({Variant(className), Variant(id), Variant(checkIn), ObjectParam(attributes),
            ObjectParam(changeLog), ObjectParam(fileTransfer)})
      .Download(fileTransfer);
}

// Follows the same upload, request and download sequence as DocumentAdd, but addresses one version
// of the document and can ask for the record to be unlocked in the same request.
void TClientSession::DocumentEdit(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                                  const std::string& versionID, IParameters* attributes, IFileTransfer* fileTransfer,
                                  bool checkIn, bool unlockRecord, ILogAttributes* changeLog) {
  const std::string className = RequiredName(dataClass, "DocumentEdit");
  TCatalogueCall call(*fSocketConnection, Op::DocumentEdit, transaction);
  // The order of values matches neither the parameter list nor DocumentAdd: the attributes come
  // before versionID, and the file transfer comes before checkIn. Copying the list from one method
  // to the other would put values in the wrong places.
  call.Upload(fileTransfer)
      .Run({Variant(className), Variant(id), ObjectParam(attributes),
            Variant(versionID), ObjectParam(fileTransfer), Variant(checkIn), Variant(unlockRecord),
            ObjectParam(changeLog)})
      .Download(fileTransfer);
}

void TClientSession::DocumentDelete(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                                    bool unlockRecord, ILogAttributes* changeLog) {
  // The call is a temporary that lives until the end of this statement, which is enough because
  // nothing is read from the answer. RequiredName is evaluated after the call object is
  // constructed but before Run is entered.
  TCatalogueCall(*fSocketConnection, Op::DocumentDelete, transaction)
      .Run({Variant(RequiredName(dataClass, "DocumentDelete")), Variant(id), Variant(unlockRecord),
            ObjectParam(changeLog)});
}

// The major and minor numbers are sent as two separate integers, exactly as given; no range or
// order is checked here.
void TClientSession::DocumentCheckIn(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                                     const std::string& workingVersionID, int32_t majorVersion, int32_t minorVersion,
                                     const std::string& versionComment) {
  TCatalogueCall(*fSocketConnection, Op::DocumentCheckIn, transaction)
      .Run({Variant(RequiredName(dataClass, "DocumentCheckIn")), Variant(id), Variant(workingVersionID),
            Variant(majorVersion), Variant(minorVersion), Variant(versionComment)});
}

// Returns an empty reference when the answer has no data frame, so callers must test the result
// before using it.
RefPtr<IData> TClientSession::DocumentCheckOut(ITransaction* transaction, IDataClass* dataClass,
                                               const std::string& id, const std::string& versionID,
                                               const std::string& workingVersionID,
                                               const std::string& displayLabel) {
  // The call has a name here because the response is examined after Run, first for its frame count
  // and then for its data.
  TCatalogueCall call(*fSocketConnection, Op::DocumentCheckOut, transaction);
  call.Run({Variant(RequiredName(dataClass, "DocumentCheckOut")), Variant(id), Variant(versionID),
            Variant(workingVersionID), Variant(displayLabel)});
  // Without a frame the server sent no version row: nothing, rather than an empty one.
  if (call.Response().GetData()->Count() == 0) return {};
  return call.FirstData();
}

// Takes the working version's id, not the id of the version that was checked out; DocumentCheckOut
// sends both.
void TClientSession::DocumentUndoCheckOut(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                                          const std::string& workingVersionID) {
  TCatalogueCall(*fSocketConnection, Op::DocumentUndoCheckOut, transaction)
      .Run({Variant(RequiredName(dataClass, "DocumentUndoCheckOut")), Variant(id), Variant(workingVersionID)});
}

void TClientSession::DocumentFinalize(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                                      const TStringArray& versionIDs) {
  // An empty version list is passed on like any other; it is not treated as a reason to skip the
  // request.
  PostVersions(*fSocketConnection, Op::DocumentFinalize, transaction, dataClass, id, versionIDs);
}

void TClientSession::DocumentPack(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                                  const TStringArray& versionIDs) {
  PostVersions(*fSocketConnection, Op::DocumentPack, transaction, dataClass, id, versionIDs);
}

// Returns an array built from the whole answer through EveryData, whereas FilesRead and
// FileVersionsRead return a single data object. The storage may be left out, since its name goes
// through OptionalName.
TDataArray TClientSession::DocumentVersionsRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage,
                                                const std::string& id) {
  TCatalogueCall call(*fSocketConnection, Op::DocumentVersionsRead, transaction);
  return call.Run({Variant(RequiredName(dataClass, "DocumentVersionsRead")), OptionalName(storage), Variant(id)})
      .EveryData();
}

// Looks up by version id, while FileVersionsRead below looks up by file id. Both are plain
// strings, so the compiler will not notice if they are mixed up.
RefPtr<IData> TClientSession::FilesRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage,
                                        const std::string& versionID) {
  TCatalogueCall call(*fSocketConnection, Op::FilesRead, transaction);
  return call.Run({Variant(RequiredName(dataClass, "FilesRead")), OptionalName(storage), Variant(versionID)})
      .FirstData();
}

RefPtr<IData> TClientSession::FileVersionsRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage,
                                               const std::string& fileID) {
  // Class and storage are handled as in FilesRead: the class name is required, the storage name
  // optional. The result is taken without the frame count test that DocumentCheckOut makes.
  TCatalogueCall call(*fSocketConnection, Op::FileVersionsRead, transaction);
  return call.Run({Variant(RequiredName(dataClass, "FileVersionsRead")), OptionalName(storage), Variant(fileID)})
      .FirstData();
}

// The answer's extension and flags are read before the file is written, so a bad answer
// changes neither the file nor the out-arguments; the file takes its name only complete.
void TClientSession::FileRetrieve(ITransaction* transaction, IDataClass* dataClass, IStorage* storage,
                                  const std::string& archiveID, std::string& filePath, bool retrieveExtension,
                                  std::string& extension, bool retrieveFlags, TDocumentFileFlags& flags) {
  // Class name and file path are both checked before the call is constructed, so a bad argument is
  // found before anything is sent.
  const std::string className = RequiredName(dataClass, "FileRetrieve");
  RequireFilePath(filePath, "FileRetrieve");
  TCatalogueCall call(*fSocketConnection, Op::FileRetrieve, transaction);
  call.Run({Variant(className), OptionalName(storage), Variant(archiveID), Variant(retrieveExtension),
            Variant(retrieveFlags)});
  // The second argument is the value used when the answer carries no extension, for instance
  // because it was not asked for.
  const std::string ext = call.Result("EXT", Variant(std::string())).AsString();
  // Only the low eight bits are kept, because FromBits is given a byte: an answer of 0x103 yields
  // 0x03. Without a flag value in the answer the bits are 0.
  const auto flagBits = static_cast<uint8_t>(call.Result("FLAG", Variant(int32_t(0))).AsInteger() & 0xFF);
  // The folder has to exist before the file can be written into it, so this comes before the write
  // and after the answer has been read.
  CreateFileFolder(filePath);
  // The lambda hands the content of the first frame to the writer piece by piece. It captures the
  // call by reference, so the call must stay alive until the write has finished.
  WriteFileAtomically(
      filePath, [&](const TAtomicFileWriter& write) { CopyFrameTo(call.FirstFrameStream(), write); },
      kSavedFileMode);
  // Both out-arguments are set whatever the two retrieve switches say; a caller who did not ask
  // for the extension still has its string overwritten. Keep these assignments after the write, so
  // that an exception there leaves them alone.
  extension = ext;
  flags = TDocumentFileFlags::FromBits(flagBits);
}

}  // namespace velmoran
