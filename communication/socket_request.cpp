/*
 * Sends and receives messages as one JSON frame plus one raw frame per data item, over a transport
 * the message borrows. Sending turns the published properties into JSON, checks sizes, shows the
 * observer a masked copy and then writes. Receiving runs the other way: the parsed JSON fills the
 * ids, the parameters and the item list, and that list then decides how many data frames are read
 * and into which streams. Items make their streams on demand, so both directions go through
 * GetStream. A failure while frames are moving closes the connection.
 */
#include "communication/socket_request.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <utility>
#include <vector>

#include "common/services/crypto.h"
#include "common/services/environment.h"
#include "common/serialization/serialization_helpers.h"
#include "communication/request_mappings.h"
#include "platform/known_folders.h"
#include "communication/secret_parameters.h"

namespace velmoran {

namespace {

constexpr TSerializationOptions kWriteOptions = soPreferText | soIgnoreDefaults | soIgnoreEmptyValues | soJSON;  // 39
constexpr TSerializationOptions kReadOptions = soPreferText | soJSON;                                            // 33
constexpr TSerializationOptions kDiagnosticsValueOptions = 295;
// Keeps each written length within a signed 32-bit number, so the casts to uint32_t below lose
// nothing.
constexpr int64_t kMaxWritableFrame = kMaxFileFrameSize;
constexpr size_t kChunk = 65536;

// The lambda runs during static initialisation; the bool only gives the call a place to run.
const bool gTransferErrorRegistered = [] {
  EBaseError::RegisterException<ETransferError>();
  return true;
}();

// Most significant byte first: 65536 becomes 00 01 00 00. The length must already be within
// 0..kMaxWritableFrame, which Send checks before writing.
void AppendLengthField(std::string& out, int64_t length) {
  const auto v = static_cast<uint32_t>(length);
  const char field[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                         static_cast<char>(v)};
  // The explicit count is needed because the field usually contains zero bytes, which would end a
  // C string.
  out.append(field, 4);
}

// The whole content of a stream, its position kept.
std::string StreamBytes(TStream* stream) {
  if (!stream) return {};
  const int64_t pos = stream->Position();
  stream->SetPosition(0);
  std::string bytes = stream->ReadRest();
  stream->SetPosition(pos);
  return bytes;
}

}  // namespace

// ---- TLargeData -------------------------------------------------------------------------

const TPropertyTable& TLargeData::PropertyTable() {
  // The names are the JSON keys, so the other end depends on them. "size" goes through
  // GetStreamSize: a live stream reports its real size, while reading stores the announced one.
  static const TPropertyTable table(nullptr, {
      Property<&TLargeData::GetStreamType, &TLargeData::SetStreamType>("type"),
      Property<&TLargeData::GetStreamSize, &TLargeData::SetStreamSize>("size"),
      Property<&TLargeData::fEncoded>("encoded"),
  });
  return table;
}

TLargeData::~TLargeData() { FreeStream(); }

// The stream is destroyed before the unlink so that the file is no longer in use by the item.
// Clearing fFileDelete makes a second call harmless, such as the destructor's after SetStream.
void TLargeData::FreeStream() noexcept {
  fStream = nullptr;
  fOwnedStream.reset();
  if (fFileDelete && !fFilePath.empty()) ::unlink(fFilePath.c_str());
  fFileDelete = false;
}

// The type is resolved in a local copy, so fStreamType and the JSON "type" stay as they were. An
// untyped item announced with 262144 bytes gets memory, one with 262145 a file.
TStream* TLargeData::GetStream() {
  if (fStream) return fStream;
  std::string type = fStreamType;
  if (type.empty()) type = fStreamSize > kLargeDataMemoryLimit ? "file" : "memory";
  if (type == "memory") {
    fOwnedStream = std::make_unique<TMemoryStream>();
    fStream = fOwnedStream.get();
  } else if (type == "file") {
    if (fFilePath.empty()) {
      std::string path = Environment().TemporaryFile("");
      ForcePrivateFolder(Environment().TemporaryDir());  // made again when something removed it
      fOwnedStream =
          std::make_unique<TBufferedFileStream>(path, fmCreate | fmExclusive, TBufferedFileStream::DefaultBufferSize);
      // Path and delete flag are set only once the stream exists. If its constructor throws, the
      // item claims no file and will not delete one it did not create.
      fFilePath = std::move(path);
      fFileDelete = true;
    } else {
      fOwnedStream =
          std::make_unique<TBufferedFileStream>(fFilePath, fmOpenRead, TBufferedFileStream::DefaultBufferSize);
    }
    fStream = fOwnedStream.get();
  }
  return fStream;
}

// The old stream is gone before the new one is stored, so the argument must not be the stream this
// item owns. Type, path and announced size stay unchanged.
void TLargeData::SetStream(TStream* stream) {
  FreeStream();
  fStream = stream;
}

// Returns null when no stream was made. fFileDelete is left alone, so a temporary file behind the
// stream is still deleted with the item.
TStream* TLargeData::DetachStream() {
  TStream* stream = std::exchange(fStream, nullptr);
  (void)fOwnedStream.release();  // an owned stream is the caller's now
  return stream;
}

// Unlike FreeStream this keeps the file and its delete flag, so a later GetStream on a file item
// reopens the same path for reading. A memory item would start again with an empty stream.
void TLargeData::CloseStream() {
  fStream = nullptr;
  fOwnedStream.reset();
}

// Asking for the size does not open anything: a file item whose stream is not yet made reports
// only fStreamSize. The frame's own length field, not this number, governs how many bytes are
// read.
int64_t TLargeData::GetStreamSize() const { return fStream ? fStream->Size() : fStreamSize; }

// The choice rests on the announced size, even when a live stream has a different one.
std::string TLargeData::GetFilePath() const {
  if (fStreamType == "file" || (fStreamType.empty() && fStreamSize > kLargeDataMemoryLimit)) return fFilePath;
  return "";
}

// ---- TLargeDataList ---------------------------------------------------------------------

// The items are made into the collection, which owns them.
TLargeDataList::TLargeDataList() : TCollection([](TCollection* c) -> TCollectionItem* { return new TLargeData(c); }) {}

// The meaning of `owned` depends on the branch: with a stream it covers the stream alone and the
// file at filePath is not deleted; without one it covers the file. A path alone opens nothing
// here, the file is opened by the first GetStream.
TLargeData* TLargeDataList::Add(TStream* stream, bool encoded, bool owned, const std::string& filePath,
                                const std::string& fileExt, const std::string& mime, bool serve,
                                const std::string& streamType) {
  auto* item = static_cast<TLargeData*>(TCollection::Add());
  item->fStreamType = streamType;
  item->fEncoded = encoded;
  if (stream) {
    item->fStream = stream;
    if (owned) item->fOwnedStream.reset(stream);
    item->fFilePath = filePath;
    item->fFileExt = fileExt;
    item->fFileMime = mime;
    item->fFileServe = serve;
  } else if (!filePath.empty()) {
    item->fStreamType = "file";
    item->fFilePath = filePath;
    item->fFileExt = fileExt;
    item->fFileMime = mime;
    item->fFileDelete = owned;
    item->fFileServe = serve;
  }
  return item;
}

TLargeData* TLargeDataList::Add(bool encoded, const std::string& streamType) {
  auto* item = static_cast<TLargeData*>(TCollection::Add());
  item->fEncoded = encoded;
  item->fStreamType = streamType;
  return item;
}

// Asking beyond the end changes the message: with one item present, Get(3) adds three, and each
// added item is sent as a frame of its own. Loops therefore stay below Count().
TLargeData* TLargeDataList::Get(int32_t index) {
  VELMORAN_ASSERT(index >= 0, "Data item index is negative");
  while (Count() <= index) TCollection::Add();
  return static_cast<TLargeData*>(GetItem(index));
}

// The self check matters because SetStream frees the old stream before storing the new one. The
// target borrows the stream, so the source must keep it alive, and the delete flag is not copied,
// so the target does not delete the source's file.
void TLargeDataList::Set(int32_t index, TLargeData* item) {
  TLargeData* target = Get(index);
  if (!item || item == target) return;
  target->SetStream(item->fStream);
  target->fStreamType = item->fStreamType;
  target->fStreamSize = item->fStreamSize;
  target->fFilePath = item->fFilePath;
  target->fFileServe = item->fFileServe;
  target->fFileExt = item->fFileExt;
  target->fFileMime = item->fFileMime;
  target->fEncoded = item->fEncoded;
}

int64_t TLargeDataList::Size() {
  int64_t total = 0;
  for (int32_t i = 0; i < Count(); ++i) total += static_cast<TLargeData*>(GetItem(i))->GetStreamSize();
  return total;
}

// ---- TTransferBase ----------------------------------------------------------------------

const TPropertyTable& TTransferBase::PropertyTable() {
  static const TPropertyTable table(nullptr, {
      Property<&TTransferBase::fServerTime>("time"),
      Property<&TTransferBase::fTransactionID>("tid"),
      Property<&TTransferBase::fClientConnectionID>("cid"),
      Property<&TTransferBase::fServerConnectionID>("sid"),
      Property<&TTransferBase::fApp>("app"),
  });
  return table;
}

// The transport is only stored here; Send and Receive assert that it is set. The limit is
// inclusive and also caps the JSON frame when it is below kMaxJsonFrameSize.
TTransferBase::TTransferBase(TTransport* connection, ISessionDiagnostics* diagnostics, int64_t maxFrameSize)
    : fTCPConnection(connection), fDiagnostics(diagnostics), fMaxFrameSize(maxFrameSize) {
  VELMORAN_ASSERT(maxFrameSize >= 0 && maxFrameSize <= kMaxWritableFrame, "Frame size limit out of range");
}

TTransferBase::~TTransferBase() = default;

// Creating the list has a visible effect: from then on DataStored reports "data" as stored.
TLargeDataList* TTransferBase::GetData() {
  if (!fDataList) fDataList = std::make_unique<TLargeDataList>();
  return fDataList.get();
}

bool TTransferBase::DataStored(TObject* object) { return static_cast<TTransferBase*>(object)->IsDataStored(); }

// Works in two phases: serialise, check and report first, then write. An error in the first phase,
// including one thrown by the observer, leaves the connection open because no byte has gone out.
void TTransferBase::Send() {
  VELMORAN_ASSERT(fTCPConnection != nullptr, "TCP Connection is not set");
  fSize = 0;
  // The JSON is written behind room for its length, so that the frame goes out as it is.
  TMemoryStream frame;
  frame.WriteBuffer("\0\0\0\0", 4);
  // Everything that can refuse the message does so before the first byte goes out.
  ObjectToStream(this, frame, kWriteOptions);
  const int64_t jsonSize = frame.Size() - 4;
  if (jsonSize > kMaxWritableFrame)
    throw EFrameError("A frame of " + std::to_string(jsonSize) + " bytes cannot be written");
  if (fDataList) {
    for (int32_t i = 0; i < fDataList->Count(); ++i) {
      // GetStream makes or opens the stream now, so an error in doing so also comes before the
      // first byte. WriteFrames then gets the same streams back.
      TStream* stream = fDataList->Get(i)->GetStream();
      if (stream && stream->Size() > kMaxWritableFrame)
        throw EFrameError("A frame of " + std::to_string(stream->Size()) + " bytes cannot be written");
    }
  }
  // The length is known only after serialising, so the four reserved bytes are filled in
  // afterwards. A JSON text of 300 bytes gives 00 00 01 2C.
  const auto v = static_cast<uint32_t>(jsonSize);
  uint8_t* field = frame.Memory();
  field[0] = static_cast<uint8_t>(v >> 24);
  field[1] = static_cast<uint8_t>(v >> 16);
  field[2] = static_cast<uint8_t>(v >> 8);
  field[3] = static_cast<uint8_t>(v);
  if (fDiagnostics) {
    // substr(4) skips the length field. Only the observer's copy is masked; the frame itself is
    // sent with the real values.
    TMemoryStream json(MaskSecretParameters(frame.View().substr(4)));
    fDiagnostics->OnSend(&json, DiagnosticsPath(), DiagnosticsText());
  }
  try {
    WriteFrames(frame.View());
  } catch (...) {
    // Part of the message may be out: the connection is no longer in step.
    fTCPConnection->Disconnect();
    throw;
  }
}

// A JSON text of 300 bytes and one item of 100 bytes go out as a single write of 408 bytes (4 +
// 300 + 4 + 100), while fSize becomes 400 because length fields are not counted.
void TTransferBase::WriteFrames(std::string_view jsonFrame) {
  fSize = static_cast<int64_t>(jsonFrame.size()) - 4;
  const int32_t count = fDataList ? fDataList->Count() : 0;
  if (count == 0) {
    // The usual message: length and JSON in one write, one TLS record when small.
    fTCPConnection->WriteAll(jsonFrame);
    return;
  }
  // Data frames are appended to the JSON frame and go out in pieces of about kChunk bytes.
  std::string out(jsonFrame);
  for (int32_t i = 0; i < count; ++i) {
    TStream* stream = fDataList->Get(i)->GetStream();
    // An item without a stream still gets a frame, of length 0, so that the number of frames
    // matches the "data" array.
    const int64_t size = stream ? stream->Size() : 0;
    AppendLengthField(out, size);
    // The whole content is sent wherever the position stood, which also lets the same message be
    // sent again.
    if (stream) stream->SetPosition(0);
    for (int64_t left = size; left > 0;) {
      const size_t want = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(kChunk)));
      const size_t old = out.size();
      out.resize(old + want);
      const int64_t got = stream->Read(out.data() + old, static_cast<int64_t>(want));
      // Cuts the buffer back to the bytes really read, so a short read leaves no filler in the
      // frame. A negative result counts as none.
      out.resize(old + static_cast<size_t>(std::max<int64_t>(got, 0)));
      // The length is already in the output and may have been sent, so the frame cannot be
      // shortened any more. Send catches this and disconnects.
      if (got <= 0) throw EFrameError("Data item " + std::to_string(i) + " ended before its announced size");
      left -= got;
      if (out.size() >= kChunk) {
        fTCPConnection->WriteAll(out);
        out.clear();
      }
    }
    fSize += size;
  }
  if (!out.empty()) fTCPConnection->WriteAll(out);
}

// The bytes are combined unsigned and only then taken as signed: 00 01 00 00 is 65536, while FF FF
// FF FF becomes -1 and is refused. A length equal to the limit is accepted.
int64_t TTransferBase::ReadFrameLength(int64_t limit) {
  unsigned char b[4];
  fTCPConnection->ReadExact(b, 4);
  const auto length = static_cast<int32_t>((uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]));
  if (length < 0 || length > limit)
    throw EFrameError("Received frame length " + std::to_string(length) + " is out of range (0.." +
                      std::to_string(limit) + ")");
  return length;
}

// Expects an empty stream, since filling starts at offset 0. A frame of 100000 bytes sets the size
// to 65536, then to 100000, and Memory() is asked again after each change.
void TTransferBase::ReadJsonFrame(TMemoryStream& json, int64_t length) {
  // The stream grows one chunk at a time as the bytes arrive, so a length alone reserves
  // nothing; a frame of up to one chunk is one read.
  for (int64_t have = 0; have < length;) {
    const int64_t take = std::min<int64_t>(length - have, static_cast<int64_t>(kChunk));
    json.SetSize(have + take);
    fTCPConnection->ReadExact(json.Memory() + have, static_cast<size_t>(take));
    have += take;
  }
}

// A frame of 150000 bytes is taken as 65536, 65536 and 18928. Length 0 reads nothing. Without a
// stream the bytes must still be consumed, or the next length would be read from the middle of
// this frame.
void TTransferBase::ReadFrameInto(TStream* stream, int64_t length) {
  std::vector<char> chunk(static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(length, 1), kChunk)));
  for (int64_t left = length; left > 0;) {
    const int64_t take = std::min<int64_t>(left, static_cast<int64_t>(chunk.size()));
    fTCPConnection->ReadExact(chunk.data(), static_cast<size_t>(take));
    if (stream) stream->WriteBuffer(chunk.data(), take);  // no stream: read and dropped
    left -= take;
  }
}

// The order is fixed: the JSON must be parsed before any data frame is read, because it creates
// the items whose streams take those frames.
void TTransferBase::Receive(int timeoutMs) {
  VELMORAN_ASSERT(fTCPConnection != nullptr, "TCP Connection is not set");
  fSize = 0;
  fTCPConnection->SetReadTimeout(timeoutMs);
  // The JSON frame is read straight into the stream the reader parses.
  TMemoryStream json;
  std::string shown;
  try {
    // The smaller limit wins: by default 67108864 bytes rather than the 1073741824 allowed for
    // data in memory.
    const int64_t length = ReadFrameLength(std::min(MaxFrameSize(), kMaxJsonFrameSize));
    ReadJsonFrame(json, length);
    fSize = length;
    // The reader may work in the stream's memory: diagnostics get their own copy.
    if (fDiagnostics) shown = MaskSecretParameters(json.View());
    StreamToObject(json, this, kReadOptions);
    const int32_t count = fDataList ? fDataList->Count() : 0;
    for (int32_t i = 0; i < count; ++i) {
      TStream* stream = fDataList->Get(i)->GetStream();
      // The kind of stream GetStream chose, not the "type" text, selects the limit for this frame.
      auto* file = dynamic_cast<TBufferedFileStream*>(stream);
      // A file takes what the format can carry; memory keeps the message's limit.
      const int64_t frame = ReadFrameLength(file ? kMaxFileFrameSize : MaxFrameSize());
      ReadFrameInto(stream, frame);
      if (stream) {
        // Buffered bytes are written out before the rewind, so the file is complete when the
        // caller starts reading at position 0.
        if (file) file->FlushBuffer();
        stream->SetPosition(0);
      }
      fSize += frame;
    }
  } catch (...) {
    // Whatever is left of this response (or arrives late) must never be read as the
    // answer to the next request: the connection is closed and reconnected on next use.
    fTCPConnection->Disconnect();
    throw;
  }
  // Runs only after a complete message and outside the try block: an observer that throws does not
  // close a connection that is still in step.
  if (fDiagnostics) {
    TMemoryStream frame(shown);
    fDiagnostics->OnReceive(&frame, DiagnosticsPath(), DiagnosticsText());
  }
}

// ---- TSocketRequest ---------------------------------------------------------------------

const TPropertyTable& TSocketRequest::PropertyTable() {
  // The request id travels as its path. Writing calls GetRequest, which raises for an unknown id,
  // and that is how Send refuses such a request while serialising.
  static const TPropertyTable table(&TTransferBase::PropertyTable(), {
      Property<&TSocketRequest::GetRequest, &TSocketRequest::SetRequest>("request"),
      Property<&TSocketRequest::fParams>("params"),
      Property<&TSocketRequest::DataProperty>("data").Stored(&TTransferBase::DataStored),
  });
  return table;
}

TSocketRequest::TSocketRequest(TTransport* connection, ISessionDiagnostics* diagnostics, int64_t maxFrameSize)
    : TTransferBase(connection, diagnostics, maxFrameSize), fParams(New<TParameters>()) {
  // A request has its list from the start, so "data" counts as stored even before an item is
  // added; a response makes its list on first use.
  GetData();
}

void TSocketRequest::AddParam(const std::string& name, const Variant& value, bool asBinary) {
  fParams->Add(name, value, asBinary);
}

void TSocketRequest::AddParam(const std::string& name, TStream* stream) { fParams->Add(name, stream); }

std::string TSocketRequest::GetRequest() const { return TRequestMappings::PathOf(fRequest); }

void TSocketRequest::SetRequest(const std::string& path) { fRequest = TRequestMappings::IdOf(path); }

// Uses Find instead of PathOf so that reporting does not raise for an unknown id; id 37 without a
// mapping would show as "37".
std::string TSocketRequest::DiagnosticsPath() {
  TRequestMapping mapping;
  return TRequestMappings::Find(fRequest, mapping) ? mapping.Name : std::to_string(fRequest);
}

std::string TSocketRequest::DiagnosticsText() {
  return TransferToPrettyJSON(fTransactionID, fParams.get(), fDataList.get());
}

// ---- TSocketResponse --------------------------------------------------------------------

const TPropertyTable& TSocketResponse::PropertyTable() {
  static const TPropertyTable table(&TTransferBase::PropertyTable(), {
      Property<&TSocketResponse::fResults>("results"),
      Property<&TSocketResponse::DataProperty>("data").Stored(&TTransferBase::DataStored),
  });
  return table;
}

TSocketResponse::TSocketResponse(TTransport* connection, ISessionDiagnostics* diagnostics, int64_t maxFrameSize)
    : TTransferBase(connection, diagnostics, maxFrameSize), fResults(New<TParameters>()) {}

void TSocketResponse::AddResult(const std::string& name, const Variant& value) { fResults->Add(name, value); }

void TSocketResponse::AddResult(const std::string& name, TStream* stream) { fResults->Add(name, stream); }

Variant TSocketResponse::Result(const std::string& name) { return fResults->Value(name); }

Variant TSocketResponse::Result(const std::string& name, const Variant& defaultValue) {
  return fResults->Value(name, defaultValue);
}

std::string TSocketResponse::DiagnosticsText() {
  return TransferToPrettyJSON(fTransactionID, fResults.get(), fDataList.get());
}

// ---- Diagnostics text -------------------------------------------------------------------

std::string TransferToPrettyJSON(int64_t transactionID, TParameters* params, TLargeDataList* data) {
  // Entries are collected first so that commas go only between them. The transaction id passes
  // through the same helper but is never added to params.
  std::vector<std::string> lines;
  auto line = [&](const std::string& name, const Variant& value) {
    // A secret value is replaced without being converted to text at all.
    const bool secret = IsSecretParameterName(name);
    lines.push_back("  \"" + name + "\": " +
                    (secret ? std::string("\"***\"") : VariantToString(value, kDiagnosticsValueOptions)));
  };
  if (params)
    for (int32_t i = 0; i < params->Count(); ++i) line(params->Parameter(i)->Name(), params->Parameter(i)->ValueRef());
  if (transactionID != 0) line("transactionId", Variant(transactionID));
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? ",\n" : "") + lines[i];
  if (data && data->Count() > 0) {
    if (!text.empty()) text += ",\n";
    text += "  \"data\": ";
    // A single item is written bare, several are enclosed in brackets.
    const bool many = data->Count() > 1;
    if (many) text += "[ ";
    for (int32_t i = 0; i < data->Count(); ++i) {
      TLargeData* item = data->Get(i);
      // Only streams that already exist are read, so producing the text neither opens a file nor
      // makes a temporary one. StreamBytes restores the position, which keeps a received stream at
      // its start for the caller.
      const std::string bytes = item->IsStreamCreated() ? StreamBytes(item->GetStream()) : std::string();
      if (i) text += ",\n";
      text += item->Encoded() ? "\"" + Base64Encode(bytes) + "\"" : bytes;
    }
    if (many) text += " ]";
  }
  return "{\n" + text + "\n}";
}

}  // namespace velmoran
