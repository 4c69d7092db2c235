// The static script class `UI` over the session's user-interface manager, as far as the
// manager's host and dialogs go (hwnd, cursor, lock, unlock, sessions, icons, the three
// storages, alert, confirm, prompt, browse, toastNotify), and the class `UISession` that
// `sessions` hands out. Neither can be constructed from a script.
//
// Threads: the engine's thread.
#pragma once

#include <string>

namespace velmoran {

class Tv8Engine;
class Tv8Context;
struct TBrowseOptions;
class Variant;

struct TUIJS {
  // The browse options read from a plain script object (missing flags false, except "open",
  // "promptOverwrite" and "addToRecent", which default to true).
  static TBrowseOptions _browse_options(const Variant& options);
  // The image argument of toastNotify as an address: web and file addresses unchanged, a
  // rooted path as a file address, anything else relative to the current script's folder;
  // empty for a value that is no text.
  static std::string _image_address(Tv8Context* context, const Variant& image);
};

// The image address of a toastNotify call: an icon of the session named by the argument is
// written to a new file of the private temporary folder, which goes again with this object.
struct TToastImage {
  TToastImage(Tv8Context* context, const Variant& image);
  ~TToastImage();
  TToastImage(const TToastImage&) = delete;
  TToastImage& operator=(const TToastImage&) = delete;
  std::string address;
  std::string file;  // the temporary file; "" when none was written
};

void RegisterUIChain(Tv8Engine& engine);
void RegisterUISessionChain(Tv8Engine& engine);

}  // namespace velmoran
