// The script class "__file" over TFileJS (the prelude also names it io.file and io.File):
// whole-file statics and instances that hold one open file. Text is encoded and decoded in
// the file's encoding (glibc iconv; UTF-8 when none or an unknown one is named).
//
// Share modes are held with advisory locks only (platform/shared_file_stream.h): they keep
// out other opens through this class, not programs that do not lock.
//
// Threads: the script thread. The "Async" members take their request there (paths, positions,
// the bytes to write), and only the file work runs on the task pool; the asynchronous calls
// on one instance run one after another. A synchronous member called while an asynchronous
// one on the same instance is under way is not ordered with it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/base/v8_object.h"
#include "common/base/variant.h"

namespace velmoran {

class Tv8Context;
class Tv8Engine;
class TSharedFileStream;

// The options of a file open: defaults when the options value is no object, else every key
// read from it (a missing key reads as false, the empty text or 0).
struct TFileOptions {
  std::string flags;  // lower case
  bool overwrite = false;
  int32_t share = 0x20;  // the or of the share bits
  std::string encoding;  // a known name, else empty (UTF-8)
  int64_t position = 0;
  bool dataFollows = false;  // the open is made for data written right after it
};

class TFileJS : public Tv8Object {
public:
  // Opens the file by the options; data (anything but null or undefined, an empty text
  // included) is written at once. Data or "overwrite" make the file, or empty an existing
  // one, except that data to append ("a" in the flags) goes after what the file holds.
  TFileJS(const Variant& data, const std::string& path, const TFileOptions& options);
  ~TFileJS() override;

  static TFileOptions Options(const Variant& options);

  // position > 0 moves there (at most to the end) and reads to the end; otherwise reads from
  // where the file stands; length > 0 reads at most that many bytes.
  std::vector<uint8_t> Read(int64_t position, int64_t length);
  std::string ReadText(int64_t position, int64_t length);
  // The next line without its line break (LF, CR LF or CR), UTF-8 (a byte-order mark at the
  // start of the file is skipped); the file then stands right after that line break.
  // Consecutive calls thus give consecutive lines: a buffered reader made for each call
  // would take up to 4,096 bytes past the line with it, and the next call would skip them.
  std::string ReadLine(int64_t position);
  // A text in the file's encoding, an array as its raw element bytes.
  void Write(const Variant& data, int64_t position, int64_t length);
  // What Write writes of data: its bytes.
  std::string Encoded(const Variant& data) const;
  void WriteBytes(const std::string& bytes, int64_t position, int64_t length);
  // The text and CR LF in UTF-8.
  void WriteLine(const std::string& text, int64_t position);
  void Close();

  std::string Path() const;
  std::string Name() const;
  int64_t Size() const;  // -1 when closed

private:
  TSharedFileStream& Stream() const;
  std::string Decode(const std::vector<uint8_t>& bytes) const;

  std::unique_ptr<TSharedFileStream> fStream;
  std::string fEncoding;  // empty: UTF-8
};

void RegisterFileChain(Tv8Engine& engine);

}  // namespace velmoran
