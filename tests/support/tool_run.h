#pragma once

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

// Runs outside tools (python3, unzip, jar) as independent readers of what the
// code wrote, and the shell commands that drive the window (xdotool).

struct ToolRun {
  int status;          // exit status; -1 when the command could not run
  std::string output;  // standard output and standard error together
};

// The text as one shell word.
inline std::string shell_quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

#if defined(_WIN32) || defined(__EMSCRIPTEN__)
// Under wine the outside readers are Linux programs, which a Windows program
// can start but not wait for; scripts/windows-check reads the copies with them
// from the build machine instead. WebAssembly starts no process at all.
inline ToolRun run_tool(const std::string&) { return {-1, "no outside tools on Windows or in WebAssembly"}; }

inline bool have_program(const std::string&) { return false; }
#else
inline ToolRun run_tool(const std::string& command) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return {-1, "popen failed"};
  std::string output;
  std::array<char, 4096> chunk;
  std::size_t n;
  while ((n = fread(chunk.data(), 1, chunk.size(), pipe)) > 0) output.append(chunk.data(), n);
  int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// The standard output of a shell command, without its final line break.
inline std::string shell_output(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    ::pclose(pipe);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Whether a program can be found on the PATH.
inline bool have_program(const std::string& name) {
  return std::system(("command -v " + shell_quoted(name) + " >/dev/null 2>&1").c_str()) == 0;
}
#endif
