// Test helper: runs the TypeScript compiler over files of a folder, for tests that check
// generated declarations. Tests skip when the compiler is not installed.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace velmoran::testing {

inline constexpr const char* kTypeScriptCompiler = "/usr/bin/tsc";

inline bool HasTypeScriptCompiler() { return std::filesystem::exists(kTypeScriptCompiler); }

struct TCompilerRun {
  int status = -1;     // the exit status as pclose answers it; 0 when the files were accepted
  std::string output;  // what the compiler wrote, errors included
};

// Runs the compiler inside the folder (the process's own working folder may be gone by
// then) with the arguments, e.g. "--noEmit --strict a.d.ts".
inline TCompilerRun RunTypeScriptCompiler(const std::string& dir, const std::string& arguments) {
  TCompilerRun run;
  const std::string command = "cd '" + dir + "' && " + kTypeScriptCompiler + " " + arguments + " 2>&1";
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
    run.status = ::pclose(pipe);
  }
  return run;
}

}  // namespace velmoran::testing
