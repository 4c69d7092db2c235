// Counted holds of a session: what keeps a second session of a script (a clone, made by the
// script class Session) alive while something still uses it.
//
// A session whose owner frees it (the program's own session, which outlives the script engine
// and every object made for it) has no keeper: holding it counts nothing and it is never
// closed. A session that is shared between a script and the objects it made has a keeper
// (TSessionKeeper), which counts two kinds of hold:
//
//   TSessionHold        keeps the session open: logged in, with its caches, usable. Taken by
//                       the script's Session object, by each entry of the engine's session
//                       stack and by asynchronous work for the session it started under.
//   TSessionObjectHold  keeps the session's memory: taken by the objects made for the session
//                       (records, lists, data classes, grantees, ...), which point at it and
//                       may outlive every open hold (a record that the script keeps after
//                       dropping its Session and SessionContext).
//
// When the last open hold goes, the keeper closes the session (it logs out of the server and
// releases its caches: the session's own objects hold it too, so only the logout ends those
// cycles); from then on IsClosed answers true and what still uses the session raises
// SessionClosedError. When the last hold of either kind goes, the keeper frees the session
// and itself. A closed session is never opened again.
//
// Threads: holds are taken and dropped with atomic counts, on any thread. Closing belongs to
// the session's own thread (the script thread): a last open hold dropped on another thread
// hands the close to the main-thread queue (platform/main_thread_queue.h), holding the
// session's memory until it has run. Take an open hold on the script thread, or copy one you
// have (the session cannot close while it is held open); an open hold taken from a pool thread
// on a session held only by objects may find it closed already.
#pragma once

#include <atomic>
#include <cstdint>

namespace velmoran {

// common/base/v8_object.h, which includes this header for Tv8Object's own hold.
class TSessionBase;

// The error text of an object whose session was closed.
inline constexpr const char* kSessionClosedText =
    "The session of this object is closed: its script dropped the Session and every SessionContext of it.";

// Raises Exception kSessionClosedText.
[[noreturn]] void SessionClosedError();

class TSessionKeeper {
public:
  TSessionKeeper() noexcept = default;
  TSessionKeeper(const TSessionKeeper&) = delete;
  TSessionKeeper& operator=(const TSessionKeeper&) = delete;

  // The kept session; never null.
  virtual TSessionBase* Session() const noexcept = 0;
  bool IsClosed() const noexcept { return fClosed.load(); }

  // Counting (TSessionHold, TSessionObjectHold).
  void AddOpen() noexcept;
  void DropOpen() noexcept;
  void AddObject() noexcept;
  void DropObject() noexcept;
  // The holds of either kind (tests).
  int32_t HoldCount() const noexcept { return fAll.load(); }

protected:
  virtual ~TSessionKeeper() = default;
  // Closes the session (its logout); never raises. Runs once, on the session's thread.
  virtual void CloseSession() noexcept = 0;
  // Frees the session and the keeper; runs once, after CloseSession.
  virtual void FreeSession() noexcept = 0;
  // Enters this keeper as the session's (TSessionBase::SessionKeeper); for the constructor of
  // a derived keeper.
  void Attach(TSessionBase* session) noexcept;

private:
  void Close() noexcept;

  std::atomic<int32_t> fOpen{0};
  std::atomic<int32_t> fAll{0};  // holds of both kinds (an open hold counts here too)
  std::atomic<bool> fClosed{false};
  std::atomic<bool> fFreeing{false};
};

// A hold that keeps the session open (see the file head); empty without a session. The
// program's own session is held without counting.
class TSessionHold {
public:
  TSessionHold() noexcept = default;
  explicit TSessionHold(TSessionBase* session) noexcept;
  TSessionHold(const TSessionHold& other) noexcept;
  TSessionHold(TSessionHold&& other) noexcept;
  TSessionHold& operator=(TSessionHold other) noexcept;
  ~TSessionHold() { reset(); }

  TSessionBase* get() const noexcept { return fSession; }
  explicit operator bool() const noexcept { return fSession != nullptr; }
  // The held session as one of its roles (dynamic_cast); null without a session, or when it
  // does not play that role. A caller includes common/base/v8_object.h.
  template <class Role, class Base = TSessionBase>
  Role* As() const noexcept {
    return dynamic_cast<Role*>(static_cast<Base*>(fSession));
  }
  // The held session was closed (a hold taken on a closed session, never one that held it
  // open first).
  bool IsClosed() const noexcept;
  void reset() noexcept;

private:
  TSessionBase* fSession = nullptr;
};

// TSessionObjectHold, the hold that keeps the session's memory, is declared beside the
// script object that takes it (common/base/v8_object.h), so that the units of script objects
// need not see this header.

// Whether the session (null: no) was closed by its keeper.
bool IsSessionClosed(const TSessionBase* session) noexcept;

}  // namespace velmoran
