// The type declaration file for script authors ("types.d.ts" in "@types/velmoran" of the
// cache root), written by the registration of the script interface in developer mode.
//
// While the class chains run, TDeclarationBuffer collects the fixed declarations (the buffer
// starts anew with them after the chain of "__path") and what each class's row declares after
// its chain (its interface; TScriptClassRow::declare). The file is then the buffer followed by
// one class declaration per registered class, in registration order. The start-up scripts of
// a context append to it later.
//
// Threads: the engine's thread.
#pragma once

#include <string>

#include "common/services/file_helper.h"

namespace velmoran {

class TClassTemplate;
class Tv8Engine;
struct TScriptClassRow;

class TDeclarationBuffer {
public:
  // Called after the chain of each class, in chain order, with its row and its template.
  void AfterChain(const TScriptClassRow& row, const TClassTemplate& tmpl);
  const std::string& Text() const noexcept { return _text; }

private:
  std::string _text;
};

// The buffer's text replaces the file's content, then the class declarations of every
// class of the engine are appended (UTF-8, no byte-order mark); a file that cannot be opened
// is tried again every 10 ms for at most waitLimitMs, then the error is raised.
void WriteDeclarationFile(const std::string& cacheRootDir, const std::string& buffer, const Tv8Engine& engine,
                          int waitLimitMs = kFileWaitLimitMs);

}  // namespace velmoran
