// The messages of the wire protocol. Every exchange with the server is one request
// answered by one response on the one connection: a message is one length-prefixed JSON
// frame (4-byte big-endian signed length, then the bytes) followed by one length-prefixed
// raw frame per data item, in the order of the JSON's "data" array.
//
// TTransferBase carries what both directions share (ids, server time, the data items);
// TSocketRequest adds the request id (written as its path, communication/request_mappings.h)
// and the parameters, TSocketResponse the results. TLargeData describes one data frame and
// holds the stream its bytes come from or go to; TLargeDataList is the collection of them.
//
// The JSON is written with the options 39 (prefer text, no defaults, no empty values,
// JSON): zero ids, empty texts and empty lists are left out. It is read with 33 (prefer
// text, JSON): every property the text does not carry is reset.
//
// Received frames are checked before anything is allocated: a length that is negative, above
// kMaxJsonFrameSize for the JSON frame, or above the message's frame limit (kDefaultMaxFrameSize
// unless the message is made with another) for a data frame read into memory, raises
// EFrameError and closes the transport, so the stream can never be read out of step. A data
// frame received into a file (type "file", or untyped and announced over 262144 bytes) may
// have any length the format can carry, up to kMaxFileFrameSize: a storage's backup or a
// large document file. Bodies are read in chunks as
// they arrive: memory follows the bytes received, not the length announced. A data item of
// a type without a stream ("none" or unknown) still has its frame read, and dropped.
//
// The frame observer (ISessionDiagnostics) gets the JSON with the values of secret
// parameters masked, as the diagnostics text shows them (communication/secret_parameters.h).
//
// Threads: a message is built, sent, received and freed by one thread (under the connection's
// request lock).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/base/base_error.h"
#include "common/containers/collection.h"
#include "common/base/interfaced_object.h"
#include "common/model/parameters.h"
#include "common/serialization/published_properties.h"
#include "common/contracts/session_contract.h"
#include "communication/request_table.h"
#include "platform/stream.h"
#include "platform/transport.h"

namespace velmoran {

// A server error of the transfer layer, rebuilt by name from the server's error text (the
// client never raises it itself). Registered with EBaseError's class registry at start-up.
VELMORAN_ERROR_CLASS(ETransferError, EBaseError);

// A received frame announces a length outside 0..MaxFrameSize(), or a frame cannot be
// written; the transport is closed.
VELMORAN_EXCEPTION_CLASS(EFrameError, ETransportError);

// Data items announced with more bytes than this and no type are received into a
// temporary file instead of memory.
inline constexpr int64_t kLargeDataMemoryLimit = 262144;
// The largest JSON frame a message accepts when receiving (data frames, which may go to a
// file, have MaxFrameSize as their limit).
inline constexpr int64_t kMaxJsonFrameSize = 64 * 1024 * 1024;
// The largest data frame read into memory that a message accepts unless it is made with
// another limit.
inline constexpr int64_t kDefaultMaxFrameSize = int64_t{1} << 30;
// The largest frame the format carries (its length is a signed 32-bit number): the limit of
// data frames received into a file, and of every frame written.
inline constexpr int64_t kMaxFileFrameSize = 2147483647;

class TLargeData : public TCollectionItem, public virtual IPublished {
public:
  VELMORAN_PUBLISHED_PROPERTIES

  explicit TLargeData(TCollection* collection = nullptr) : TCollectionItem(collection) {}
  // Frees an owned stream and deletes an owned file.
  ~TLargeData() override;

  // The item's stream, made on first use by the type: "memory" (or an empty type with at
  // most 262144 bytes announced) a memory stream; "file" (or a larger empty type) a
  // buffered file stream (32768 bytes) on the item's file, opened for reading when a path
  // is set, else on a new temporary file that is deleted with the item; any other type
  // no stream (null).
  TStream* GetStream();
  // Frees the old owned stream and deletes its owned file first; the new stream is not owned.
  void SetStream(TStream* stream);
  // Hands the stream out (the caller owns it when the item did) and forgets it.
  TStream* DetachStream();
  // Frees the stream when owned and forgets it.
  void CloseStream();
  bool IsStreamCreated() const { return fStream != nullptr; }
  // The stream's size when there is a stream, else the size announced in the JSON.
  int64_t GetStreamSize() const;
  void SetStreamSize(int64_t size) { fStreamSize = size; }
  // The file path when the type is "file", or when the type is empty and more than
  // 262144 bytes are announced; otherwise empty.
  std::string GetFilePath() const;

  const std::string& StreamType() const { return fStreamType; }
  void SetStreamType(const std::string& type) { fStreamType = type; }
  bool Encoded() const { return fEncoded; }
  void SetEncoded(bool encoded) { fEncoded = encoded; }
  bool FileServe() const { return fFileServe; }
  const std::string& FileExt() const { return fFileExt; }
  const std::string& FileMime() const { return fFileMime; }

private:
  friend class TLargeDataList;
  void FreeStream() noexcept;
  std::string GetStreamType() const { return fStreamType; }

  std::string fStreamType;     // "", "memory", "file" or "none"
  TStream* fStream = nullptr;  // the stream, owned or borrowed
  std::unique_ptr<TStream> fOwnedStream;  // the stream when the item owns it
  int64_t fStreamSize = 0;     // announced in the JSON
  std::string fFilePath;
  bool fFileDelete = false;    // the item deletes the file when freed
  bool fFileServe = false;
  std::string fFileExt;
  std::string fFileMime;
  bool fEncoded = false;       // the bytes are binary (only the diagnostics text looks)
};

// The data items of a message. The items' own stream content is never written into the
// JSON (no message list stores its streams): data bytes always travel in their own frames.
class TLargeDataList : public TCollection {
public:
  TLargeDataList();

  // Appends an item. With a stream: the item takes it (and frees it when owned) and keeps
  // path, extension, mime type and serve flag. Without a stream and with a file path: the
  // type becomes "file", the owned flag says whether the file is deleted with the item,
  // and the file's bytes are sent. Without either: an empty item.
  TLargeData* Add(TStream* stream, bool encoded, bool owned, const std::string& filePath = "",
                  const std::string& fileExt = "", const std::string& mime = "", bool serve = false,
                  const std::string& streamType = "");
  TLargeData* Add(bool encoded, const std::string& streamType);
  // The item at index; appends empty items up to it when it lies beyond the end.
  TLargeData* Get(int32_t index);
  // The item at index takes the description and the stream (not owned) of `item`.
  void Set(int32_t index, TLargeData* item);
  // The sum of the items' stream sizes.
  int64_t Size();

  bool StoreStream() const { return fStoreStream; }

private:
  bool fStoreStream = false;
};

class IRequest : public virtual IBaseInterface {
public:
  virtual int64_t GetTransactionID() = 0;
  virtual int32_t GetRequestID() = 0;
  virtual RefPtr<IParameters> GetParams() = 0;
  virtual TLargeDataList* GetData() = 0;
  virtual int64_t GetSize() = 0;
};

class IResponse : public virtual IBaseInterface {
public:
  virtual int64_t GetTransactionID() = 0;
  virtual RefPtr<IParameters> GetResults() = 0;
  virtual TLargeDataList* GetData() = 0;
  virtual int64_t GetSize() = 0;
};

// Not counted: whoever creates a message frees it.
class TTransferBase : public TObjectImplements, public virtual IPublished {
public:
  VELMORAN_PUBLISHED_PROPERTIES

  // The transport is not owned; the diagnostics observer may be null. `maxFrameSize`: the
  // largest data frame read into memory accepted when receiving (0..2147483647).
  TTransferBase(TTransport* connection, ISessionDiagnostics* diagnostics, int64_t maxFrameSize = kDefaultMaxFrameSize);
  ~TTransferBase() override;

  // Writes the JSON frame and one frame per data item. Raises EAssertionFailed "TCP
  // Connection is not set" without a transport, Exception "Unrecoginzed
  // TSocketRequest.Request" for an unknown request id (before any byte is written),
  // EFrameError for a frame over 2147483647 bytes, and the transport's errors.
  virtual void Send();
  // Reads the JSON frame and the data frames it announces; the transport's read time-out
  // becomes timeoutMs (and stays so).
  virtual void Receive(int timeoutMs);

  // The data items, made on first call.
  TLargeDataList* GetData();
  // Whether "data" is written: true once the list exists.
  bool IsDataStored() const { return fDataList != nullptr; }
  // Bytes of the JSON frame plus all data frames of the last Send or Receive.
  int64_t GetSize() { return fSize; }
  int64_t GetTransactionID() { return fTransactionID; }
  void SetTransactionID(int64_t id) { fTransactionID = id; }
  double GetServerTime() const { return fServerTime; }
  void SetServerTime(double time) { fServerTime = time; }
  int64_t ClientConnectionID() const { return fClientConnectionID; }
  void SetClientConnectionID(int64_t id) { fClientConnectionID = id; }
  int64_t ServerConnectionID() const { return fServerConnectionID; }
  void SetServerConnectionID(int64_t id) { fServerConnectionID = id; }
  const std::string& App() const { return fApp; }

  // The largest frame the message accepts when receiving.
  int64_t MaxFrameSize() const { return fMaxFrameSize; }

protected:
  // The request path, or "response".
  virtual std::string DiagnosticsPath() = 0;
  virtual std::string DiagnosticsText() = 0;

  TTransport* fTCPConnection;  // not owned
  std::unique_ptr<TLargeDataList> fDataList;
  int64_t fSize = 0;
  double fServerTime = 0;
  std::string fApp;
  int64_t fTransactionID = 0;
  int64_t fClientConnectionID = 0;
  int64_t fServerConnectionID = 0;
  RefPtr<ISessionDiagnostics> fDiagnostics;
  int64_t fMaxFrameSize;

  // The published "data": the list (made on first use), written only once it exists.
  TLargeDataList* DataProperty() { return GetData(); }
  static bool DataStored(TObject* object);

private:
  int64_t ReadFrameLength(int64_t limit);
  void ReadJsonFrame(TMemoryStream& json, int64_t length);
  void ReadFrameInto(TStream* stream, int64_t length);
  void WriteFrames(std::string_view jsonFrame);
};

class TSocketRequest : public TTransferBase, public virtual IRequest {
public:
  VELMORAN_PUBLISHED_PROPERTIES

  TSocketRequest(TTransport* connection, ISessionDiagnostics* diagnostics, int64_t maxFrameSize = kDefaultMaxFrameSize);

  // Add to the parameters (a new name is appended, a present one has its value replaced).
  void AddParam(const std::string& name, const Variant& value, bool asBinary = false);
  void AddParam(const std::string& name, TStream* stream);
  void Clear() { fParams->Clear(); }
  bool IsEmpty() const { return fRequest == 0; }
  // The path of the request id; raises "Unrecoginzed TSocketRequest.Request" when unknown.
  std::string GetRequest() const;
  // The id of the path; -1 when unknown.
  void SetRequest(const std::string& path);
  void SetRequestID(int32_t id) { fRequest = id; }
  void SetRequestID(TRequestID id) { fRequest = RequestNumber(id); }

  int64_t GetTransactionID() override { return fTransactionID; }
  int32_t GetRequestID() override { return fRequest; }
  RefPtr<IParameters> GetParams() override { return RefPtr<IParameters>(fParams.get()); }
  TLargeDataList* GetData() override { return TTransferBase::GetData(); }
  int64_t GetSize() override { return fSize; }

protected:
  std::string DiagnosticsPath() override;
  std::string DiagnosticsText() override;

private:
  int32_t fRequest = 0;
  RefPtr<TParameters> fParams;
};

class TSocketResponse : public TTransferBase, public virtual IResponse {
public:
  VELMORAN_PUBLISHED_PROPERTIES

  TSocketResponse(TTransport* connection, ISessionDiagnostics* diagnostics,
                  int64_t maxFrameSize = kDefaultMaxFrameSize);

  void AddResult(const std::string& name, const Variant& value);
  void AddResult(const std::string& name, TStream* stream);
  bool IsEmpty() { return fResults->Count() == 0; }
  // The result's value; raises Exception "Mandatory parameter %s is missing" when absent.
  Variant Result(const std::string& name);
  Variant Result(const std::string& name, const Variant& defaultValue);

  int64_t GetTransactionID() override { return fTransactionID; }
  RefPtr<IParameters> GetResults() override { return RefPtr<IParameters>(fResults.get()); }
  TLargeDataList* GetData() override { return TTransferBase::GetData(); }
  int64_t GetSize() override { return fSize; }

protected:
  std::string DiagnosticsPath() override { return "response"; }
  std::string DiagnosticsText() override;

private:
  RefPtr<TParameters> fResults;
};

// The diagnostics text of a message: one line per parameter ("  \"name\": value"), a
// "transactionId" line when the id is not 0, and the data items (Base64 when encoded,
// else their bytes as text), enclosed in "{\n" and "\n}". Values of parameters that carry
// secrets (passwords, tokens, session ids) are shown as "***": the text goes to diagnostics,
// which must never show a secret in the clear. The parameters are not changed: the list is
// the message's own, and a "transactionId" added to it would travel as a parameter when the
// request is sent again, or reach the caller as a result the server never sent.
std::string TransferToPrettyJSON(int64_t transactionID, TParameters* params, TLargeDataList* data);

}  // namespace velmoran
