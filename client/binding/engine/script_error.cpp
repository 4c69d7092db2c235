/*
 * Carries script errors between the v8 library's flat records and C++ values. A record either
 * borrows its texts, as FromFrame leaves it, or points into strings of its own after Takeover, and
 * Clear brings it back to the empty state from both. The accessors read the boundary record
 * itself, so they serve both cases alike. Stack frames are fetched in one library call and handed
 * back in another, with the vector's size as the count to free.
 */
#include "client/binding/engine/script_error.h"

#include <cstring>
#include <utility>

#include "platform/utf_codec.h"

namespace velmoran {

using namespace v8bridge;

namespace {

// Notes the holder of the action handler in the record's bytes reserved for it.
void NoteActionHandler(TErrorData* record, const Variant* handler) noexcept {
  // Only a pointer is stored, so the reserved bytes must be at least as wide as one. memcpy writes
  // it without asking anything of the alignment of those bytes.
  static_assert(sizeof(TErrorData::_action_handler) >= sizeof handler);
  std::memcpy(record->_action_handler, &handler, sizeof handler);
}

}  // namespace

const Variant* ActionHandlerOf(const TErrorData* data) noexcept {
  if (!data) return nullptr;
  // The bytes are read back as the pointer that NoteActionHandler stored; all zero bytes read as
  // null. An address alone proves nothing, since each Tv8ErrorData notes one even while its
  // handler is empty.
  const Variant* handler = nullptr;
  std::memcpy(&handler, data->_action_handler, sizeof handler);
  return handler && !handler->IsEmpty() ? handler : nullptr;
}

void RaiseScriptRefusal(std::string message) { throw Tv8Exception(kScriptRefusalType, std::move(message)); }

std::string ScriptText(const char16_t* text) {
  return text ? Utf16ToUtf8(std::u16string_view(text)) : std::string();
}

Tv8ErrorData::Tv8ErrorData() noexcept {
  std::memset(&fRecord, 0, sizeof fRecord);
  // Zero could pass for a real position, so -1 marks line and column as unknown.
  VELMORAN_V8_RECORD_SET(&fRecord, _line, int32_t{-1});
  VELMORAN_V8_RECORD_SET(&fRecord, _column, int32_t{-1});
  NoteActionHandler(&fRecord, &_action_handler);
}

Tv8ErrorData::~Tv8ErrorData() { Clear(); }

void Tv8ErrorData::Clear() noexcept {
  // Owned texts live in the strings below; borrowed ones belong to whoever filled the record.
  fError.clear();
  fSourceUrl.clear();
  fSourceLine.clear();
  // The handler is emptied but stays at the same address. The memset below wipes the noted address
  // too, so it has to be noted again afterwards or ActionHandlerOf would find nothing.
  _action_handler = Variant();
  std::memset(&fRecord, 0, sizeof fRecord);
  VELMORAN_V8_RECORD_SET(&fRecord, _line, int32_t{-1});
  VELMORAN_V8_RECORD_SET(&fRecord, _column, int32_t{-1});
  NoteActionHandler(&fRecord, &_action_handler);
}

bool Tv8ErrorData::IsEmpty() const noexcept {
  const char16_t* text = VELMORAN_V8_RECORD_GET(&fRecord, _error);
  return !text || *text == u'\0';
}

// Clear runs before the source is read, so the source must be a different record. The frame count
// stays 0 afterwards, whatever the source held.
void Tv8ErrorData::Takeover(const TErrorData* source) {
  Clear();
  if (!source) return;
  // A null text stays null and does not become an empty string. The pointer returned leads into
  // the member string, so that string must not change while the record is in use.
  auto copy = [](const char16_t* text, std::u16string& into) -> char16_t* {
    if (!text) return nullptr;
    into = text;
    return into.data();
  };
  VELMORAN_V8_RECORD_SET(&fRecord, _kind, VELMORAN_V8_RECORD_GET(source, _kind));
  VELMORAN_V8_RECORD_SET(&fRecord, _error, copy(VELMORAN_V8_RECORD_GET(source, _error), fError));
  VELMORAN_V8_RECORD_SET(&fRecord, _source_url, copy(VELMORAN_V8_RECORD_GET(source, _source_url), fSourceUrl));
  VELMORAN_V8_RECORD_SET(&fRecord, _source_line,
                         copy(VELMORAN_V8_RECORD_GET(source, _source_line), fSourceLine));
  VELMORAN_V8_RECORD_SET(&fRecord, _line, VELMORAN_V8_RECORD_GET(source, _line));
  VELMORAN_V8_RECORD_SET(&fRecord, _column, VELMORAN_V8_RECORD_GET(source, _column));
  VELMORAN_V8_RECORD_SET(&fRecord, _handled, VELMORAN_V8_RECORD_GET(source, _handled));
  VELMORAN_V8_RECORD_SET(&fRecord, _own_data, uint8_t{1});
  if (const Variant* handler = ActionHandlerOf(source)) _action_handler = *handler;
}

// Only pointers are copied and the ownership flag stays 0, so the frame must outlive each use of
// this record. Clear comes first, so fields set before this call are lost.
void Tv8ErrorData::FromFrame(const Tv8StackFrameInfo& frame) noexcept {
  Clear();
  VELMORAN_V8_RECORD_SET(&fRecord, _source_url, VELMORAN_V8_RECORD_GET(&frame, _source_url));
  VELMORAN_V8_RECORD_SET(&fRecord, _source_line, VELMORAN_V8_RECORD_GET(&frame, _source_line));
  VELMORAN_V8_RECORD_SET(&fRecord, _line, VELMORAN_V8_RECORD_GET(&frame, _line));
  VELMORAN_V8_RECORD_SET(&fRecord, _column, VELMORAN_V8_RECORD_GET(&frame, _column));
}

int32_t Tv8ErrorData::Kind() const noexcept { return VELMORAN_V8_RECORD_GET(&fRecord, _kind); }
int32_t Tv8ErrorData::Line() const noexcept { return VELMORAN_V8_RECORD_GET(&fRecord, _line); }
int32_t Tv8ErrorData::Column() const noexcept { return VELMORAN_V8_RECORD_GET(&fRecord, _column); }
bool Tv8ErrorData::Handled() const noexcept { return VELMORAN_V8_RECORD_GET(&fRecord, _handled) != 0; }
bool Tv8ErrorData::OwnsData() const noexcept { return VELMORAN_V8_RECORD_GET(&fRecord, _own_data) != 0; }
int32_t Tv8ErrorData::FrameCount() const noexcept { return VELMORAN_V8_RECORD_GET(&fRecord, _call_stack_size); }
std::string Tv8ErrorData::Message() const { return ScriptText(VELMORAN_V8_RECORD_GET(&fRecord, _error)); }
std::string Tv8ErrorData::SourceUrl() const { return ScriptText(VELMORAN_V8_RECORD_GET(&fRecord, _source_url)); }
std::string Tv8ErrorData::SourceLine() const {
  return ScriptText(VELMORAN_V8_RECORD_GET(&fRecord, _source_line));
}

Tv8StackFrames::Tv8StackFrames(V8Isolate isolate, int32_t max_frames) {
  if (max_frames <= 0) return;
  fFrames.resize(static_cast<size_t>(max_frames));
  std::memset(fFrames.data(), 0, fFrames.size() * sizeof(Tv8StackFrameInfo));
  // The library's answer is clamped to 0..max_frames before it becomes the size: with max_frames
  // 5, an answer of -1 gives 0 frames, 3 gives 3 and 7 gives 5.
  const int32_t n = v8_stack_info_get(isolate, max_frames, fFrames.data());
  fFrames.resize(static_cast<size_t>(n < 0 ? 0 : (n > max_frames ? max_frames : n)));
}

Tv8StackFrames::~Tv8StackFrames() {
  if (!fFrames.empty()) v8_stack_info_clear(Count(), fFrames.data());
}

}  // namespace velmoran
