// The few libuv calls the library makes on an isolate's event loop. libuv's own header is
// not part of the libnode package here, so its stable C entry points are declared directly;
// the loop is allocated with the size libuv reports.
#pragma once

#include <cstddef>

struct uv_loop_s;
struct uv_handle_s;
struct uv_check_s;
struct uv_prepare_s;

extern "C" {
size_t uv_loop_size(void);
int uv_loop_init(uv_loop_s* loop);
int uv_loop_configure(uv_loop_s* loop, int option, ...);
int uv_run(uv_loop_s* loop, int mode);
int uv_loop_alive(const uv_loop_s* loop);
int uv_loop_close(uv_loop_s* loop);
int uv_backend_fd(const uv_loop_s* loop);
int uv_backend_timeout(const uv_loop_s* loop);
size_t uv_handle_size(int type);
int uv_check_init(uv_loop_s* loop, uv_check_s* check);
int uv_check_start(uv_check_s* check, void (*cb)(uv_check_s*));
int uv_prepare_init(uv_loop_s* loop, uv_prepare_s* prepare);
int uv_prepare_start(uv_prepare_s* prepare, void (*cb)(uv_prepare_s*));
void* uv_handle_get_data(const uv_handle_s* handle);
void uv_handle_set_data(uv_handle_s* handle, void* data);
void uv_ref(uv_handle_s* handle);
void uv_unref(uv_handle_s* handle);
void uv_close(uv_handle_s* handle, void (*close_cb)(uv_handle_s*));
}

namespace velmoran::v8bridge {

// uv_run_mode
constexpr int kUvRunDefault = 0;
constexpr int kUvRunOnce = 1;
constexpr int kUvRunNoWait = 2;
// uv_handle_type
constexpr int kUvCheckHandle = 2;
constexpr int kUvPrepareHandle = 9;
// uv_loop_option
constexpr int kUvLoopBlockSignal = 0;
constexpr int kUvMetricsIdleTime = 1;

}  // namespace velmoran::v8bridge
