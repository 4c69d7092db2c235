// What the user can do about a login that failed: a hint told after the failure's own text
// (which stays as hosts and scripts know it), in the log and in the error file.
//
// Threads: no shared state.
#pragma once

#include <exception>
#include <string>

namespace velmoran {

struct TLoginFacts {
  bool hostGiven = true;      // -host named a server
  bool passwordGiven = true;  // -password, -passwordstdin, VELMORAN_PASSWORD or -logintoken gave one
};

// The hint of a login that raised `failure`, or that the server refused (failure nullptr);
// "" when there is nothing more to say than the failure's text.
std::string LoginFailureHint(const TLoginFacts& facts, const std::exception* failure);

}  // namespace velmoran
