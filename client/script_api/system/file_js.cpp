/*
 * Gives scripts file access in blocking and promise form. Options turns the script's object into
 * TFileOptions, the constructor decides from it whether to create or open the file, and the
 * instance methods then share one stream and its position. Data to write becomes bytes in Encoded,
 * and ReadText turns bytes into text through Decode. The asynchronous instance members take their
 * script values on the script thread and leave only native work to the task pool; the static ones
 * open a TFileJS and drive its asynchronous members from a small script that closes it.
 */
#include "client/script_api/system/file_js.h"

#include "client/binding/async/async_steps.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "client/binding/engine/type_helper.h"
#include "client/marshalling/script_calls.h"
#include "client/marshalling/script_eval.h"
#include "client/script_api/chain/script_class_chain.h"
#include "client/script_api/system/file_encoding.h"
#include "client/script_api/system/path_js.h"
#include "common/base/format.h"
#include "common/base/var_utils.h"
#include "platform/ascii_text.h"
#include "common/services/path_helper.h"
#include "platform/known_folders.h"
#include "platform/shared_file_stream.h"
#include "platform/text_encoding.h"

namespace velmoran {

namespace fs = std::filesystem;

namespace {

constexpr const char kInvalidData[] = "File.write(data, pos, length) data is of invalid type.";
// Bytes that ReadLine fetches per step. Its buffer also receives the three-byte mark test, so the
// value must not fall below 3.
constexpr int64_t kLinePiece = 4096;

enum class TAccess { kRead, kWrite, kReadWrite };

// The tests look for substrings, so their order matters: longer forms come before the letter they
// contain. "wx+" fails the r tests and "w+", then matches "wx+" and gives kReadWrite; with "w"
// tested first it would be write only. Empty or unknown flags give kRead.
TAccess AccessOf(const std::string& flags) {
  const auto has = [&](const char* text) { return flags.find(text) != std::string::npos; };
  if (has("r+") || has("rw")) return TAccess::kReadWrite;
  if (has("r")) return TAccess::kRead;
  if (has("w+") || has("wx+")) return TAccess::kReadWrite;
  if (has("w")) return TAccess::kWrite;
  if (has("a+") || has("ax+")) return TAccess::kReadWrite;
  if (has("a")) return TAccess::kWrite;
  return TAccess::kRead;
}

// The codes are compared as whole values, not bit by bit. No share option gives 0 and thus an
// exclusive open; shareRead with shareAll gives 0x20 | 0x40 = 0x60, which matches no case and
// raises.
TFileShare ShareOf(int32_t bits) {
  switch (bits) {
    case 0x00:
    case 0x10: return TFileShare::kNone;
    case 0x20: return TFileShare::kRead;
    case 0x30: return TFileShare::kWrite;
    case 0x40: return TFileShare::kReadWrite;
    default: throw EArgumentException(Format("Invalid file share mode 0x%x", {bits}));
  }
}

Variant Member(Tv8JsObject* object, const char* name) { return Tv8ObjectHelper::Get<Variant>(object, name); }

// An option that is absent counts as false.
bool BoolOf(const Variant& value) { return VarHasValue(value) && value.AsBoolean(); }

// Data to write is anything but null or unassigned (undefined): an empty text is data too.
bool HasData(const Variant& data) { return !VarIsNullOrEmpty(data); }

// The bytes of data to write: a text in the encoding, an array as its raw element bytes.
std::string BytesOf(const Variant& data, const std::string& encoding) {
  if (data.IsString()) {
    const std::string text = data.AsString();
    // An empty encoding stands for UTF-8, in which the text is held already, so it is written
    // unchanged.
    return encoding.empty() ? text : EncodeText(text, encoding);
  }
  if (!data.IsArray()) RaiseScriptRefusal(kInvalidData);
  const uint16_t element = data.ElementType();
  if (element == varVariant) {
    // A plain script array: each element one byte.
    std::string bytes(data.ArrayCount(), '\0');
    // Only the low eight bits of each element are kept: 255 stays 255, 256 becomes 0, 300 becomes
    // 44 and -1 becomes 255.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(data.Element(i).AsInteger() & 0xFF);
    return bytes;
  }
  // The elements of these arrays are texts, whose raw storage is no file content, so they are
  // refused with the same message as a value that is no array.
  if (element == varString || element == varUString || element == varOleStr) RaiseScriptRefusal(kInvalidData);
  return data.ArrayData();
}

}  // namespace

TFileOptions TFileJS::Options(const Variant& options) {
  TFileOptions result;
  auto* object = TTypeHelper::VariantAsObject<Tv8JsObject>(options);
  // Anything that is not a script object, such as omitted options, gives the defaults of
  // TFileOptions.
  if (!object) return result;
  const Variant flags = Member(object, "flags");
  // Lower case is needed because AccessOf and the constructor search for small letters; "WX" would
  // match none of them.
  result.flags = AsciiLowerCase(VarHasValue(flags) ? flags.AsString() : std::string());
  result.overwrite = BoolOf(Member(object, "overwrite"));
  result.share = (BoolOf(Member(object, "shareExclusive")) ? 0x10 : 0) | (BoolOf(Member(object, "shareRead")) ? 0x20 : 0) |
                 (BoolOf(Member(object, "shareWrite")) ? 0x30 : 0) | (BoolOf(Member(object, "shareAll")) ? 0x40 : 0);
  const Variant encoding = Member(object, "encoding");
  result.encoding = VarHasValue(encoding) ? encoding.AsString() : std::string();
  const Variant position = Member(object, "position");
  result.position = VarHasValue(position) ? position.AsInt64() : 0;
  return result;
}

TFileJS::TFileJS(const Variant& data, const std::string& path, const TFileOptions& options) {
  // Set before anything is written, because the Write at the end of the constructor encodes with
  // it.
  fEncoding = FileTextEncoding(options.encoding);
  const TAccess access = AccessOf(options.flags);
  const TFileShare share = ShareOf(options.share);
  struct stat info{};
  // With x an existing path is refused here, before a folder is made or the file is opened, so its
  // content stays untouched.
  if (options.flags.find('x') != std::string::npos && stat(path.c_str(), &info) == 0)
    throw Exception(Format("File %s already exists and cannot be opened with flags %s", {path, options.flags}));
  // Data to append does not empty the file: it is made only when missing (emptying it
  // would lose the content the data is to follow).
  const bool append = options.flags.find('a') != std::string::npos;
  // dataFollows stands in for data when an asynchronous write opens the file first and writes
  // later; the file is then created just as if the data were here.
  const bool withData = HasData(data) || options.dataFollows;
  // With data, "w" creates the file anew; "a" creates it only when it is missing. Without data,
  // "w" alone opens an existing file and does not empty it. overwrite creates in every case, even
  // together with "a".
  const bool create = options.overwrite || (withData && !(append && stat(path.c_str(), &info) == 0));
  if (access != TAccess::kRead || create) {
    // Missing folders are made for writing or creating, not for a plain read. A bare file name has
    // an empty parent path and needs none.
    const std::string folder = fs::path(path).parent_path().string();
    if (!folder.empty()) ForceFolder(folder, 0755);
  }
  // A file that is created gets fmCreate whatever the flags ask for; the access decides the mode
  // only when an existing file is opened.
  uint16_t mode = fmCreate;
  if (!create) mode = access == TAccess::kRead ? fmOpenRead : access == TAccess::kWrite ? fmOpenWrite : fmOpenReadWrite;
  fStream = std::make_unique<TSharedFileStream>(path, mode, share);
  if (append)
    fStream->Seek(0, TSeekOrigin::End);
  else
    fStream->Seek(options.position, TSeekOrigin::Beginning);
  // Write seeks only for a position above 0. With 0 it goes on from where the seek above left the
  // stream, which for appended data is the end of the file. Length 0 writes all of it.
  if (HasData(data)) Write(data, options.position, 0);
}

TFileJS::~TFileJS() = default;

// Reads and writes get the stream here, so using the object after Close raises an error instead of
// following a null pointer. Path, Name and Size do not come this way and still answer on a closed
// file.
TSharedFileStream& TFileJS::Stream() const {
  if (!fStream) throw EInOutError("The file is closed");
  return *fStream;
}

std::string TFileJS::Decode(const std::vector<uint8_t>& bytes) const {
  // A view over the bytes, without a copy; it is used only within this call, while the vector
  // lives.
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return fEncoding.empty() ? std::string(text) : DecodeText(text, fEncoding);
}

// A position of 0 or less means "from where the stream stands", not the start of the file, so
// repeated calls read on. With 10 bytes, position 4 and length 3, the count goes from 6 to 3.
// Position 15 is cut to 10 and gives an empty result.
std::vector<uint8_t> TFileJS::Read(int64_t position, int64_t length) {
  TSharedFileStream& stream = Stream();
  const int64_t size = stream.Size();
  // The whole size is an upper bound, as the current position is not asked for. With 4 of 10 bytes
  // already read, the buffer holds 10, the loop gets 6, and the resize below cuts the result to 6.
  int64_t count = size;
  if (position > 0) {
    position = std::min(position, size);
    stream.Seek(position, TSeekOrigin::Beginning);
    count = size - position;
  }
  if (length > 0) count = std::min(count, length);
  std::vector<uint8_t> bytes(static_cast<size_t>(std::max<int64_t>(count, 0)));
  int64_t done = 0;
  // One read may deliver less than was asked for, so it is repeated until the count is reached or
  // nothing more comes.
  while (done < count) {
    const int64_t n = stream.Read(bytes.data() + done, count - done);
    if (n <= 0) break;  // the end of the file: what there is
    done += n;
  }
  bytes.resize(static_cast<size_t>(done));
  return bytes;
}

// Position and length count bytes of the file, not characters: in UTF-16LE the text "ab" takes 4
// bytes, and an odd length would cut a unit in half.
std::string TFileJS::ReadText(int64_t position, int64_t length) { return Decode(Read(position, length)); }

// Reads ahead in pieces, looks for the first "\n", "\r" or "\r\n", then puts the stream back right
// behind it, so that the next call starts at the next line. The break itself is not returned.
std::string TFileJS::ReadLine(int64_t position) {
  TSharedFileStream& stream = Stream();
  if (position > 0) stream.Seek(std::min(position, stream.Size()), TSeekOrigin::Beginning);
  int64_t start = stream.Seek(0, TSeekOrigin::Current);
  std::string line;
  char piece[kLinePiece];
  if (start == 0) {
    // Only at the very start of the file, a UTF-8 byte-order mark is passed over so that it does
    // not become part of the first line. Fewer than three bytes or other bytes are given back by
    // the seek, and start is 3 or 0.
    const int64_t n = stream.Read(piece, 3);
    if (!(n == 3 && std::string_view(piece, 3) == "\xEF\xBB\xBF")) stream.Seek(0, TSeekOrigin::Beginning);
    start = stream.Seek(0, TSeekOrigin::Current);
  }
  // The file offset of the first byte of the current piece; it advances by the size of each piece
  // without a break.
  int64_t at = start;
  for (;;) {
    const int64_t n = stream.Read(piece, kLinePiece);
    if (n <= 0) {
      // The last line may lack a break: what was gathered is returned and the stream is left at
      // the end. An empty result therefore means either an empty line or the end of the file.
      stream.Seek(at, TSeekOrigin::Beginning);
      return line;
    }
    for (int64_t i = 0; i < n; ++i) {
      const char c = piece[i];
      if (c != '\n' && c != '\r') continue;
      line.append(piece, static_cast<size_t>(i));
      // With a piece at offset 100 and the break at index 5, the next line starts at 106, or at
      // 107 when "\r\n" ends this one.
      int64_t after = at + i + 1;
      if (c == '\r') {
        char next = 0;
        if (i + 1 < n) {
          next = piece[i + 1];
        } else {
          // The "\r" is the last byte of the piece, so one more byte is read to see whether "\n"
          // follows. Without this a pair split between two pieces would give an extra empty line.
          stream.Seek(after, TSeekOrigin::Beginning);
          if (stream.Read(&next, 1) != 1) next = 0;
        }
        if (next == '\n') ++after;
      }
      // The piece may reach far beyond the line, so the position is set back to the next line's
      // first byte.
      stream.Seek(after, TSeekOrigin::Beginning);
      return line;
    }
    line.append(piece, static_cast<size_t>(n));
    at += n;
  }
}

// Kept apart from WriteBytes so that the asynchronous write can convert the script's data on the
// script thread and pass on plain bytes.
std::string TFileJS::Encoded(const Variant& data) const { return BytesOf(data, fEncoding); }

void TFileJS::Write(const Variant& data, int64_t position, int64_t length) {
  WriteBytes(Encoded(data), position, length);
}

void TFileJS::WriteBytes(const std::string& bytes, int64_t position, int64_t length) {
  TSharedFileStream& stream = Stream();
  if (position > 0) stream.Seek(position, TSeekOrigin::Beginning);
  // The length counts encoded bytes and can only shorten the data: of 10 bytes, length 4 writes 4,
  // while 0 or 20 writes all 10. A partial write raises an error.
  const int64_t count = length <= 0 ? static_cast<int64_t>(bytes.size()) : std::min<int64_t>(length, static_cast<int64_t>(bytes.size()));
  if (count > 0 && stream.Write(bytes.data(), count) != count) throw EInOutError("Cannot write \"" + Path() + "\"");
}

// Ends the line with "\r\n" on every platform, which ReadLine takes as one break. The text goes
// out as it is, so "ab" adds 4 bytes; a position of 0 writes where the stream stands.
void TFileJS::WriteLine(const std::string& text, int64_t position) {
  TSharedFileStream& stream = Stream();
  if (position > 0) stream.Seek(position, TSeekOrigin::Beginning);
  const std::string line = text + "\r\n";
  if (stream.Write(line.data(), static_cast<int64_t>(line.size())) != static_cast<int64_t>(line.size()))
    throw EInOutError("Cannot write \"" + Path() + "\"");
}

// Frees the stream and with it the file. A second call does nothing; afterwards Path is empty and
// Size is -1.
void TFileJS::Close() { fStream.reset(); }

std::string TFileJS::Path() const { return fStream ? fStream->FileName() : std::string(); }

std::string TFileJS::Name() const { return TPathJS::FileName(Path(), false); }

int64_t TFileJS::Size() const { return fStream ? fStream->Size() : -1; }

namespace {

using Str = std::string;

int64_t IntOf(const Variant& value) { return VarHasValue(value) ? value.AsInt64() : 0; }

void MoveFile(const Str& from, const Str& to) {
  // A rename cannot cross file systems, so when it fails the file is copied and the source
  // removed.
  if (std::rename(from.c_str(), to.c_str()) == 0) return;
  std::error_code error;
  fs::copy_file(from, to, fs::copy_options::none, error);
  // The source is removed only after a complete copy, so a failed copy does not lose it. The
  // result of the removal replaces error, so a source that cannot be removed is reported too, with
  // the copy already in place.
  if (!error) fs::remove(from, error);
  if (error) throw EInOutError(Format("Cannot move \"%s\" to \"%s\": %s", {from, to, error.message()}));
}

void CopyFile(const Str& from, const Str& to) {
  std::error_code error;
  // With copy_options::none an existing target is an error and is not replaced.
  fs::copy_file(from, to, fs::copy_options::none, error);
  if (error) throw EInOutError(Format("Cannot copy \"%s\" to \"%s\": %s", {from, to, error.message()}));
}

void DeleteFile(const Str& path) {
  std::error_code error;
  // fs::remove answers false without an error code when the path does not exist, hence the
  // separate text for that case.
  if (!fs::remove(path, error) || error)
    throw EInOutError(Format("Cannot delete \"%s\": %s", {path, error ? error.message() : Str("no such file")}));
}

// The instance members that also run on the task pool (their "Async" twins).
std::vector<uint8_t> InstanceRead(Tv8Context*, TFileJS* file, const Variant& position, const Variant& length) {
  // Omitted arguments become 0, which reads everything from the current position on.
  return file->Read(IntOf(position), IntOf(length));
}

Str InstanceReadText(Tv8Context*, TFileJS* file, const Variant& position, const Variant& length) {
  return file->ReadText(IntOf(position), IntOf(length));
}

void InstanceWrite(Tv8Context*, TFileJS* file, const Variant& data, const Variant& position, const Variant& length) {
  file->Write(data, IntOf(position), IntOf(length));
}

// The asynchronous twins: the request is taken on the script thread; the call holds the
// instance until it settles.
TAsyncSteps<std::vector<uint8_t>> InstanceReadAsync(Tv8Context*, TFileJS* file, const Variant& position,
                                                    const Variant& length) {
  // The capture list is evaluated at the call, so the script values become plain integers before
  // the pool runs the body, which touches no Variant.
  return PoolSteps<std::vector<uint8_t>>(
      [file, position = IntOf(position), length = IntOf(length)] { return file->Read(position, length); });
}

TAsyncSteps<Str> InstanceReadTextAsync(Tv8Context*, TFileJS* file, const Variant& position, const Variant& length) {
  return PoolSteps<Str>(
      [file, position = IntOf(position), length = IntOf(length)] { return file->ReadText(position, length); });
}

TAsyncSteps<void> InstanceWriteAsync(Tv8Context*, TFileJS* file, const Variant& data, const Variant& position,
                                     const Variant& length) {
  // The data is encoded while the capture list is built. Invalid data is thus refused before the
  // pool is involved, and a script that changes its array after the call does not change what is
  // written.
  return PoolSteps<void>([file, bytes = file->Encoded(data), position = IntOf(position), length = IntOf(length)] {
    file->WriteBytes(bytes, position, length);
  });
}

// The static "Async" twins: the file is opened here (the path resolved against the running
// script), its instance twin does the work on the task pool and the file is closed when it
// settles; a failed open rejects the promise.
RefPtr<Tv8Promise> StaticAsync(Tv8Context* context, const Str& path, const TFileOptions& options, const Str& member,
                    const Variant& argument) {
  RefPtr<TFileJS> file;
  try {
    // Opened without data, so nothing is written yet; the instance twin does that.
    file = New<TFileJS>(Variant(), TPathJS::Resolve(context, path), options);
  } catch (const std::exception& e) {
    // An exception becomes a rejected promise with the same message, so a script finds a failed
    // open where it finds a failed read or write.
    auto reject = Eval<RefPtr<Tv8Function>>(context, "", "(message) => Promise.reject(new Error(message))");
    return reject->Call<RefPtr<Tv8Promise>, Str>(e.what());
  }
  // Only writeAsync takes the argument; the reading members are called without any, so they start
  // where the constructor left the stream. The promise returned is the one from finally, so it
  // settles after the file is closed, whether the work succeeded or not.
  auto run = Eval<RefPtr<Tv8Function>>(context, "",
                                       "(file, member, argument) => (member === 'writeAsync' ? "
                                       "file.writeAsync(argument) : file[member]()).finally(() => file.close())");
  return run->Call<RefPtr<Tv8Promise>, RefPtr<TFileJS>, Str, Variant>(file, member, argument);
}

TFileOptions WriteOptions(const Variant& options) {
  TFileOptions open = TFileJS::Options(options);
  // Without options a write replaces the file. Options that are given stand as they are: with only
  // an encoding the flags are empty and the access is kRead, yet data to write still makes the
  // constructor create the file anew.
  if (!VarHasValue(options)) {
    open.flags = "w";
    open.overwrite = true;
  }
  return open;
}

std::vector<uint8_t> ReadWhole(Tv8Context* context, const Str& path, const Variant& options) {
  // The file is a local object, so it is closed on return and also when the read raises. Read(0,
  // 0) starts at the position the options set: with position 4 in a file of 10 bytes it gives 6.
  TFileJS file(Variant(), TPathJS::Resolve(context, path), TFileJS::Options(options));
  return file.Read(0, 0);
}

}  // namespace

void RegisterFileChain(Tv8Engine& engine) {
  ScriptClassOf<TFileJS>(engine, "__file")
      .New<Variant, Str, Variant>(
          [](Tv8Context* context, const Str&, void*, const Variant& bytes, const Str& name, const Variant& options) {
            // Names are resolved against the running script here and in the static read and write
            // members; the static members that take no options use their paths without the
            // script's context.
            return New<TFileJS>(bytes, TPathJS::Resolve(context, name), TFileJS::Options(options));
          },
          "constructor( bytes: any, name: string, options?: FileOptions )")
      .StaticFunction<void, Str, Str>(
          "rename",
          [](Tv8Context*, const Str& from, const Str& to) {
            // The new name is combined with the folder of the old one, so "/a/x.txt" renamed to
            // "y.txt" stays in "/a"; move takes its target as given.
            MoveFile(from, TPathHelper::SmartCombine(TPathJS::Dir(from), to));
          },
          "static rename( from: string, to: string ): void")
      .StaticFunction<void, Str, Str>(
          "move", [](Tv8Context*, const Str& from, const Str& to) { MoveFile(from, to); },
          "static move( from: string, to: string ): void")
      .StaticFunction<void, Str, Str>(
          "moveAsync",
          [](Tv8Context*, const Str& from, const Str& to) {
            // The paths are captured by value, because the task can run after this handler and its
            // reference parameters are gone.
            return PoolSteps<void>([from, to] { MoveFile(from, to); });
          },
          "static moveAsync( from: string, to: string ): Promise<void>", kAsync)
      .StaticFunction<void, Str, Str>(
          "copy", [](Tv8Context*, const Str& from, const Str& to) { CopyFile(from, to); },
          "static copy( from: string, to: string ): void")
      .StaticFunction<void, Str, Str>(
          "copyAsync",
          [](Tv8Context*, const Str& from, const Str& to) {
            return PoolSteps<void>([from, to] { CopyFile(from, to); });
          },
          "static copyAsync( from: string, to: string ): Promise<void>", kAsync)
      .StaticFunction<void, Str>(
          "delete", [](Tv8Context*, const Str& path) { DeleteFile(path); }, "static delete( path: string ): void")
      .StaticFunction<void, Str>(
          "deleteAsync", [](Tv8Context*, const Str& path) { return PoolSteps<void>([path] { DeleteFile(path); }); },
          "static deleteAsync( path: string ): Promise<void>", kAsync)
      .StaticFunction<bool, Str>(
          "exists", [](Tv8Context*, const Str& path) { return TPathJS::Exists(path); },
          "static exists( path: string ): boolean")
      .StaticFunction<double, Str>(
          "size",
          [](Tv8Context*, const Str& path) {
            struct stat info{};
            // Script numbers are doubles, which hold sizes exactly up to 2^53 bytes. A path that
            // cannot be examined gives -1, as a closed file object does.
            return stat(path.c_str(), &info) == 0 ? static_cast<double>(info.st_size) : -1.0;
          },
          "static size( path: string ): number")
      .StaticFunction<std::vector<uint8_t>, Str, Variant>(
          "read",
          [](Tv8Context* context, const Str& path, const Variant& options) { return ReadWhole(context, path, options); },
          "static read( path: string, options?: FileOptions ): Uint8Array")
      .StaticFunction<RefPtr<Tv8Promise>, Str, Variant>(
          "readAsync",
          [](Tv8Context* context, const Str& path, const Variant& options) {
            // The options are read from the script object now, on the script thread, and travel on
            // as a plain structure.
            return StaticAsync(context, path, TFileJS::Options(options), "readAsync", Variant());
          },
          "static readAsync( path: string, options?: FileOptions ): Promise<Uint8Array>")
      .StaticFunction<Str, Str, Variant>(
          "readText",
          [](Tv8Context* context, const Str& path, const Variant& options) {
            TFileJS file(Variant(), TPathJS::Resolve(context, path), TFileJS::Options(options));
            return file.ReadText(0, 0);
          },
          "static readText( path: string, options?: FileOptions ): string")
      .StaticFunction<RefPtr<Tv8Promise>, Str, Variant>(
          "readTextAsync",
          [](Tv8Context* context, const Str& path, const Variant& options) {
            return StaticAsync(context, path, TFileJS::Options(options), "readTextAsync", Variant());
          },
          "static readTextAsync( path: string, options?: FileOptions ): Promise<string>")
      .StaticFunction<void, Str, Variant, Variant>(
          "write",
          [](Tv8Context* context, const Str& path, const Variant& data, const Variant& options) {
            // The object is the whole operation: its constructor opens the file and writes the
            // data, and its end of scope closes it.
            TFileJS file(data, TPathJS::Resolve(context, path), WriteOptions(options));
          },
          "static write( path: string, data: any, options?: FileOptions ): void")
      .StaticFunction<RefPtr<Tv8Promise>, Str, Variant, Variant>(
          "writeAsync",
          [](Tv8Context* context, const Str& path, const Variant& data, const Variant& options) {
            TFileOptions open = WriteOptions(options);
            // StaticAsync opens the file without the data, so this flag tells the constructor that
            // a write is coming. Without it a missing file would not be created when the options
            // lack overwrite.
            open.dataFollows = HasData(data);
            return StaticAsync(context, path, open, "writeAsync", data);
          },
          "static writeAsync( path: string, data: any, options?: FileOptions ): Promise<void>")
      .Function<std::vector<uint8_t>, Variant, Variant>(
          "read", InstanceRead, "read( position?: number | 0, length?: number | 0 /*all*/ ): Uint8Array")
      .Function<std::vector<uint8_t>, Variant, Variant>(
          "readAsync", InstanceReadAsync,
          "readAsync( position?: number | 0, length?: number | 0 /*all*/ ): Promise<Uint8Array>", kAsync)
      .Function<Str, Variant, Variant>(
          "readText", InstanceReadText, "readText( position?: number | 0, length?: number | 0 /*all*/ ): string ")
      .Function<Str, Variant, Variant>(
          "readTextAsync", InstanceReadTextAsync,
          "readTextAsync( position?: number | 0, length?: number | 0 /*all*/ ): Promise<string> ", kAsync)
      .Function<Str, Variant>(
          "readLine", [](Tv8Context*, TFileJS* file, const Variant& position) { return file->ReadLine(IntOf(position)); },
          "readLine( position?: number | 0 ): string")
      .Function<void, Variant, Variant, Variant>(
          "write", InstanceWrite, "write( data: any, position?: number | 0, length?: number | 0 /*all*/  ): void ")
      .Function<void, Variant, Variant, Variant>(
          "writeAsync", InstanceWriteAsync,
          "writeAsync( data: any, position?: number | 0, length?: number | 0 /*all*/  ): Promise<void> ", kAsync)
      .Function<void, Str, Variant>(
          "writeLine",
          [](Tv8Context*, TFileJS* file, const Str& text, const Variant& position) {
            file->WriteLine(text, IntOf(position));
          },
          "writeLine( data: any, position?: number | 0 /*all*/  ): void ")
      .Property<Str>(
          "name", [](Tv8Context*, TFileJS* file) { return file->Name(); }, nullptr, "readonly name: string")
      .Property<Str>(
          "path", [](Tv8Context*, TFileJS* file) { return file->Path(); }, nullptr, "readonly path: string")
      .Property<double>(
          "size", [](Tv8Context*, TFileJS* file) { return static_cast<double>(file->Size()); }, nullptr,
          "readonly size: number")
      .Function<void>(
          "close", [](Tv8Context*, TFileJS* file) { file->Close(); }, "close(): void");
}

}  // namespace velmoran
