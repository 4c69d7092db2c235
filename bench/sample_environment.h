// The environment of a benchmark's run of velmoran.command against a test server: the
// environment of this process with HOME set, every XDG folder falling back to it, the
// server's test CA trusted and the password handed over.
#pragma once

#include <string>
#include <vector>

#include "end_to_end/spawned_process.h"

inline std::vector<std::string> SampleRunEnvironment(const std::string& home, const std::string& caFile,
                                                     const std::string& password) {
  return velmoran::test::ChangedEnvironment({{"HOME", home},
                                             {"XDG_CONFIG_HOME", ""},
                                             {"XDG_CACHE_HOME", ""},
                                             {"XDG_DATA_HOME", ""},
                                             {"XDG_DOCUMENTS_DIR", ""},
                                             {"NODE_EXTRA_CA_CERTS", ""},
                                             {"VELMORAN_CA_FILE", caFile},
                                             {"VELMORAN_PASSWORD", password}});
}
