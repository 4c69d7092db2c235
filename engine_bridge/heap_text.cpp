#include "engine_bridge/heap_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine_bridge/v8_api.h"
#include "platform/mutex.h"

namespace velmoran::v8bridge {

void* HeapAlloc(int32_t length) {
  return std::malloc(length > 0 ? static_cast<size_t>(length) : 1);
}

void HeapFree(void* ptr) {
  std::free(ptr);
}

char16_t* HeapText(std::u16string_view text) {
  auto* block = static_cast<char16_t*>(std::malloc((text.size() + 1) * sizeof(char16_t)));
  if (!block) return nullptr;
  if (!text.empty()) std::memcpy(block, text.data(), text.size() * sizeof(char16_t));
  block[text.size()] = u'\0';
  return block;
}

std::u16string TextOf(const char16_t* text) {
  return text ? std::u16string(text) : std::u16string();
}

namespace {

// The host's log; read and changed under the lock, so that a line never meets half a change.
TMutex g_log_mutex;
LogCallback g_log_callback GUARDED_BY(g_log_mutex) = nullptr;
void* g_log_data GUARDED_BY(g_log_mutex) = nullptr;

}  // namespace

void LogLine(const std::string& line, int32_t kind) noexcept {
  try {
    TMutexLock lock(g_log_mutex);
    if (g_log_callback) {
      g_log_callback(kind, line.c_str(), g_log_data);
      return;
    }
  } catch (...) {
    // A host's log that raises loses the line to standard error below.
  }
  std::fprintf(stderr, "v8: %s\n", line.c_str());
  std::fflush(stderr);
}

}  // namespace velmoran::v8bridge

using namespace velmoran::v8bridge;

extern "C" VELMORAN_V8_EXPORT void v8_error_clear(char16_t* text) {
  HeapFree(text);
}

extern "C" VELMORAN_V8_EXPORT void v8_set_log(LogCallback callback, void* data) {
  velmoran::TMutexLock lock(g_log_mutex);
  g_log_callback = callback;
  g_log_data = data;
}
