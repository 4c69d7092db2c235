// The few libuv calls the library makes on an isolate's event loop. libuv's own header is
// not part of the libnode package here, so its stable C entry points are declared directly;
// the loop is allocated with the size libuv reports.
#pragma once

#include <cstddef>

struct uv_loop_s;

extern "C" {
size_t uv_loop_size(void);
int uv_loop_init(uv_loop_s* loop);
int uv_loop_configure(uv_loop_s* loop, int option, ...);
int uv_run(uv_loop_s* loop, int mode);
int uv_loop_alive(const uv_loop_s* loop);
int uv_loop_close(uv_loop_s* loop);
int uv_backend_fd(const uv_loop_s* loop);
int uv_backend_timeout(const uv_loop_s* loop);
}

namespace velmoran::v8bridge {

// uv_run_mode
constexpr int kUvRunDefault = 0;
constexpr int kUvRunOnce = 1;
constexpr int kUvRunNoWait = 2;
// uv_loop_option
constexpr int kUvLoopBlockSignal = 0;
constexpr int kUvMetricsIdleTime = 1;

}  // namespace velmoran::v8bridge
