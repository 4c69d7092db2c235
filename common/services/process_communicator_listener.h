// TProcessCommunicatorListener: the client's side of the command channel of a hosting
// program (the layout is common/services/command_channel.h). The host creates the shared
// block and the two named semaphores, starts the client with the channel's name, writes a
// command with its flags and arguments, signals "<name>Command" and reads the status, the
// result and the metadata once "<name>Result" is signalled. "quit" ends the loop. The
// client creates and unlinks none of the three.
//
// For each command the handler gets the command, the arguments and the outputs the host
// asked for (TSharedData::NeedResult, NeedMeta, NeedError; null when not asked for). Whatever happens,
// the host gets an answer: an error output, an arguments file that cannot be read or a
// handler that raises gives status ErrorInMemory with the text in "result". A result
// longer than kChannelResultInMemoryLimit characters is written (UTF-8, no byte-order mark)
// to a new ".~tmp" file of the temporary folder, whose path goes into "result" with status
// ResultInFile; the host deletes it. Texts longer than their field are cut and logged
// whole.
//
// The block is never touched through its mapping: before each command its size is checked
// on its descriptor (a block smaller than kSharedDataSize ends the loop, logged), the
// command is read in one copy, and the answers are written through the descriptor, so a
// host that shrinks the block cannot end this process. A semaphore that its maker shrinks
// ends the loop the same way (platform/named_semaphore.h).
//
// Threads: the loop runs on the thread that calls OnCommand (the main thread), one command
// at a time; the host must not write the block between signalling a command and getting
// its result.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "common/base/base_interface.h"
#include "common/services/channel_command.h"
#include "common/services/command_channel.h"
#include "platform/named_semaphore.h"
#include "platform/named_shared_memory.h"

namespace velmoran {

class TProcessCommunicatorListener : public TObject {
public:
  using TCommandCallback = std::function<void(const std::string& command, const std::string& args, std::string* result,
                                              std::string* meta, std::string* error)>;

  // Opens the block and the two semaphores of the channel. Raises EHintedError "Failed to
  // create shared memory at "<id>". Error: <errno>" when the block is missing (or too
  // small) or cannot be opened, and "Failed to create named events/semaphores for "<id>".
  // Error: <errno>" when a semaphore is or cannot; the hint names the object and the system's
  // reason, whose the object is when permission was refused ("...: Permission denied; it
  // belongs to uid N."), and that the host makes the channel when it is missing. One that
  // is not the user's own or is open to others is refused with an Exception that names it
  // and says why (platform/private_shared_object.h).
  explicit TProcessCommunicatorListener(const std::string& id);
  // Writes pid 0 and status Terminate, unmaps the block and signals the result semaphore.
  // After SendError (and no command since) the status and the error stay as sent: the host
  // may read them only after this process is gone.
  ~TProcessCommunicatorListener() override;

  const std::string& ID() const noexcept { return fID; }

  // Serves commands until "quit" (any letter case: status Terminate, one signal), until
  // waiting fails or until Stop.
  void OnCommand(const TCommandCallback& onCommand);
  // Ends OnCommand once the command it serves (if any) is answered; from any thread (the
  // program's stop on SIGINT, SIGTERM or SIGHUP).
  void Stop();
  // Status ErrorInMemory with the text, and a signal: a failure outside any command.
  void SendError(const std::string& error);

private:
  void Serve(const TCommandCallback& onCommand, const TChannelCommand& received);
  // The host's command in one copy, after checking that the block still has its size; false
  // (logged) when it is smaller: the loop ends.
  bool ReadCommand(TChannelCommand& command);
  // Writes the field; a text that does not fit is cut and logged whole.
  void Write(TChannelField field, const char* name, const std::string& text);
  void SetStatus(TSharedData::TStatus status);
  // Signals the result semaphore; false (logged) when it broke (its maker shrank it): the
  // loop ends.
  bool SignalResult();

  std::string fID;
  TNamedSharedMemory fSharedDataHandle;
  // The mapped view of the block, null once it is unmapped. Never read or written through:
  // the host may shrink the block, so every access goes through fSharedDataHandle's
  // size-checked ReadAt and WriteAt.
  const uint8_t* fSharedData = nullptr;
  TNamedSemaphore fCmdSync;
  TNamedSemaphore fResultSync;
  bool fErrorSent = false;  // an error was answered last
  std::atomic<bool> fStopRequested{false};
};

}  // namespace velmoran
