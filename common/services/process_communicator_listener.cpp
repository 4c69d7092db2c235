#include "common/services/process_communicator_listener.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "common/base/format.h"
#include "common/services/environment.h"
#include "common/services/hinted_error.h"
#include "common/services/log.h"
#include "common/services/text_file_reader.h"
#include "platform/ascii_text.h"
#include "platform/private_shared_object.h"
#include "platform/stream.h"
#include "platform/utf_codec.h"

namespace velmoran {

namespace {

// The largest arguments file read.
constexpr int64_t kMaxArgumentsFile = int64_t{64} * 1024 * 1024;

size_t Utf16Length(const std::string& text) { return Utf8ToUtf16(text).size(); }

void WriteResultFile(const std::string& path, const std::string& text) {
  TFileStream file(path, fmCreate | fmExclusive);
  if (!text.empty()) file.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

// What the user can do when an object of the channel (`kind` "shared memory" or "semaphore")
// cannot be opened: the system's message for the error; for a refusal for permission, whose
// the object is; when it does not exist, that the host makes the channel first.
std::string ChannelOpenHint(const std::string& kind, const std::string& name, int code, std::optional<uid_t> owner) {
  std::string hint = "The " + kind + " \"/" + name + "\" cannot be opened: " + std::strerror(code);
  if ((code == EACCES || code == EPERM) && owner) hint += "; it belongs to uid " + std::to_string(*owner);
  hint += ".";
  if (code == ENOENT)
    hint += " The hosting program makes the channel (the shared memory and its two semaphores) before it starts "
            "the program with -apprunner (docs/hosting.md).";
  return hint;
}

}  // namespace

TProcessCommunicatorListener::TProcessCommunicatorListener(const std::string& id) : fID(id) {
  try {
    fSharedDataHandle = TNamedSharedMemory::Open(id, kSharedDataSize);
    fSharedData = fSharedDataHandle.Data();
  } catch (const ENamedObjectNotPrivate& e) {
    throw Exception(e.Message());
  } catch (const ENamedObjectError& e) {
    throw EHintedError("Failed to create shared memory at \"" + id + "\". Error: " + std::to_string(e.Code()),
                       ChannelOpenHint("shared memory", id, e.Code(), TNamedSharedMemory::Owner(id)));
  }
  auto openSemaphore = [&id](const std::string& name) {
    try {
      return TNamedSemaphore::Open(name);
    } catch (const ENamedObjectNotPrivate& e) {
      throw Exception(e.Message());
    } catch (const ENamedObjectError& e) {
      throw EHintedError(
          "Failed to create named events/semaphores for \"" + id + "\". Error: " + std::to_string(e.Code()),
          ChannelOpenHint("semaphore", name, e.Code(), TNamedSemaphore::Owner(name)));
    }
  };
  fCmdSync = openSemaphore(id + kChannelCommandSuffix);
  fResultSync = openSemaphore(id + kChannelResultSuffix);
}

TProcessCommunicatorListener::~TProcessCommunicatorListener() {
  if (fSharedData != nullptr) {
    const uint8_t noPid[4] = {};
    fSharedDataHandle.WriteAt(kChannelPidOffset, noPid, sizeof noPid);
    // An error answered last, to a command or outside any, stays for the host to read: it may
    // wake only after this process is gone.
    if (!fErrorSent) SetStatus(TSharedData::TStatus::Terminate);
    fSharedDataHandle.Close();
    fSharedData = nullptr;
  }
  if (fResultSync.IsOpen()) {
    try {
      fResultSync.Signal();
    } catch (const std::exception&) {
      // The host is gone or the semaphore broke: there is no one left to tell.
    }
  }
}

// The block is written through its descriptor, never through the mapping: a host that
// shrinks it then loses what is written past its end instead of ending this process.
void TProcessCommunicatorListener::SetStatus(TSharedData::TStatus status) {
  const auto value = static_cast<uint8_t>(status);
  fSharedDataHandle.WriteAt(kChannelStatusOffset, &value, 1);
}

void TProcessCommunicatorListener::Write(TChannelField field, const char* name, const std::string& text) {
  bool fits = false;
  const std::string bytes = ChannelTextBytes(field, text, fits);
  fSharedDataHandle.WriteAt(field.offset, bytes.data(), bytes.size());
  if (!fits)
    Log().LogError("The " + std::string(name) + " text does not fit the command channel and was cut: " + text, "");
}

bool TProcessCommunicatorListener::ReadCommand(TChannelCommand& command) {
  const int64_t size = fSharedDataHandle.CurrentSize();
  std::vector<uint8_t> copy(kChannelCommandBytes);
  if (size < static_cast<int64_t>(kSharedDataSize) || !fSharedDataHandle.ReadAt(0, copy.data(), copy.size())) {
    Log().LogError("The shared memory \"" + fID + "\" of the command channel holds " +
                       std::to_string(std::max<int64_t>(size, 0)) + " bytes, fewer than its " +
                       std::to_string(kSharedDataSize) + ": no more commands are served.",
                   "");
    return false;
  }
  command = ParseChannelCommand(copy.data());
  return true;
}

void TProcessCommunicatorListener::SendError(const std::string& error) {
  if (fSharedData == nullptr) return;
  SetStatus(TSharedData::TStatus::ErrorInMemory);
  Write(kChannelResult, "error", error);
  fErrorSent = true;
  SignalResult();
}

void TProcessCommunicatorListener::Stop() {
  fStopRequested = true;
  // Wakes the wait for the next command; the block is not read after a stop.
  try {
    fCmdSync.Signal();
  } catch (const std::exception&) {
    // A broken semaphore ends the wait on its own.
  }
}

void TProcessCommunicatorListener::OnCommand(const TCommandCallback& onCommand) {
  for (;;) {
    if (fStopRequested) return;
    try {
      fCmdSync.Wait();
      // The host may make the command semaphore count more than once; one command is one wait.
      fCmdSync.Reset();
    } catch (const ENamedObjectError& e) {
      Log().LogError("The command channel \"" + fID + "\" stopped waiting: " + e.Message(), "");
      return;
    }
    if (fStopRequested) return;
    fErrorSent = false;
    TChannelCommand received;
    if (!ReadCommand(received)) return;
    const std::string& command = received.command;
    Log().LogOperation("Processing Command: " + command);
    if (AsciiSameText(command, "quit")) {
      SetStatus(TSharedData::TStatus::Terminate);
      SignalResult();
      return;
    }
    // A failing handler or an arguments file that cannot be read is answered with status 3
    // and the loop goes on, where it would leave the loop unsignalled: the host would wait
    // without end for the answer, and one bad command would end the serving of every later one.
    try {
      Serve(onCommand, received);
    } catch (const std::exception& e) {
      Log().LogError(e.what(), "");
      SetStatus(TSharedData::TStatus::ErrorInMemory);
      Write(kChannelResult, "error", e.what());
      Write(kChannelMeta, "meta", "");
      fErrorSent = true;
    }
    if (!SignalResult()) return;
  }
}

bool TProcessCommunicatorListener::SignalResult() {
  try {
    fResultSync.Signal();
    return true;
  } catch (const ENamedObjectError& e) {
    Log().LogError("The command channel \"" + fID + "\" cannot answer: " + e.Message() + "; no more commands are served.",
                   "");
    return false;
  }
}

void TProcessCommunicatorListener::Serve(const TCommandCallback& onCommand, const TChannelCommand& received) {
  const std::string& command = received.command;
  const uint8_t flags = received.flags;
  std::string args;
  if (flags & TSharedData::ArgsInMemory) {
    args = received.argsText;
  } else if (flags & TSharedData::ArgsInFile) {
    const std::string& path = received.argsText;
    args = ReadRegularTextFile(path, kMaxArgumentsFile);
    unlink(path.c_str());  // a file that stays is the host's to clean up
  }
  std::string result, meta, error;
  onCommand(command, args, (flags & TSharedData::NeedResult) ? &result : nullptr,
            (flags & TSharedData::NeedMeta) ? &meta : nullptr, (flags & TSharedData::NeedError) ? &error : nullptr);
  if (!error.empty()) {
    SetStatus(TSharedData::TStatus::ErrorInMemory);
    Write(kChannelResult, "error", error);
    fErrorSent = true;
  } else if (Utf16Length(result) > kChannelResultInMemoryLimit) {
    const std::string path = Environment().TemporaryFile("");
    WriteResultFile(path, result);
    SetStatus(TSharedData::TStatus::ResultInFile);
    Write(kChannelResult, "result file", path);
  } else {
    SetStatus(TSharedData::TStatus::ResultInMemory);
    Write(kChannelResult, "result", result);
  }
  Write(kChannelMeta, "meta", meta);
}

}  // namespace velmoran
