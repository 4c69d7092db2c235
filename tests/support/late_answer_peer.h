// Test helper: a listener on 127.0.0.1 (an ephemeral port) whose thread answers each
// connection with one byte ("!") a set time after it was made, then closes it; nothing else
// it does can wake a waiting client. Port() is 0 when it could not listen.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace velmoran::testing {

class LateAnswerPeer {
public:
  explicit LateAnswerPeer(std::chrono::milliseconds delay) {
    fListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fListener < 0 || ::bind(fListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fListener, 16) != 0 || ::getsockname(fListener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    fPort = ntohs(address.sin_port);
    fThread = std::thread([this, delay] {
      for (;;) {
        const int connection = ::accept4(fListener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) return;
        std::thread([connection, delay] {
          std::this_thread::sleep_for(delay);
          [[maybe_unused]] const ssize_t written = ::write(connection, "!", 1);
          ::close(connection);
        }).detach();
      }
    });
  }
  ~LateAnswerPeer() {
    ::shutdown(fListener, SHUT_RDWR);
    if (fThread.joinable()) fThread.join();
    if (fListener >= 0) ::close(fListener);
  }
  LateAnswerPeer(const LateAnswerPeer&) = delete;
  LateAnswerPeer& operator=(const LateAnswerPeer&) = delete;

  int Port() const { return fPort; }

private:
  int fListener = -1;
  int fPort = 0;
  std::thread fThread;
};

}  // namespace velmoran::testing
