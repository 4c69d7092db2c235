// The test server as a program, for trying a client by hand: listens on 127.0.0.1,
// prints its port (and the CA file to trust when TLS is on), answers "/keepalive" and
// every other request with an empty success, and runs until standard input ends.
//   velmoran_testserver [--plain] [--split-handshake] [--refuse REASON]
#include <cstring>
#include <iostream>
#include <string>

#include "testserver/test_server.h"

using namespace velmoran::testserver;

int main(int argc, char** argv) {
  ServerOptions options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--plain") == 0) {
      options.tls = false;
    } else if (std::strcmp(argv[i], "--split-handshake") == 0) {
      options.splitHandshakeReply = true;
    } else if (std::strcmp(argv[i], "--refuse") == 0 && i + 1 < argc) {
      options.refuseHandshake = true;
      options.refusedReason = argv[++i];
    } else {
      std::cerr << "usage: " << argv[0] << " [--plain] [--split-handshake] [--refuse REASON]\n";
      return 2;
    }
  }
  try {
    TestServer server(options);
    server.SetReply("/keepalive", Reply{});
    std::cout << "port " << server.Port() << "\n";
    if (options.tls) std::cout << "ca " << server.CaFile() << "\n";
    std::cout.flush();
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    server.Stop();
    std::cout << "requests " << server.Requests().size() << "\n";
  } catch (const std::exception& e) {
    std::cerr << "test server: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
