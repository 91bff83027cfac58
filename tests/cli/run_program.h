#pragma once

// Runs a program in a given working folder with exact arguments (no shell),
// and gives back its exit status, what it wrote on stdout and stderr, and its
// peak resident size.

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace run_program {

struct Outcome {
  int exit_status = -1;  // -1 when the program did not exit normally
  std::string out;
  std::string err;
  long peak_kib = 0;  // as the kernel counts it: a forked child starts with this process's size
};

inline std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline Outcome run(const std::string& program, const std::vector<std::string>& args,
                   const std::filesystem::path& cwd) {
  std::filesystem::path out_path = std::filesystem::temp_directory_path() /
                                   ("jarclone-out-" + std::to_string(::getpid()));
  std::filesystem::path err_path = out_path;
  err_path += ".err";
  // Freed heap given back first, so that the child starts small.
  ::malloc_trim(0);
  pid_t pid = ::fork();
  if (pid == 0) {
    int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(127);
    if (::chdir(cwd.c_str()) != 0) ::_exit(127);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  Outcome outcome;
  int status = 0;
  rusage usage{};
  if (pid > 0 && ::wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status)) {
    outcome.exit_status = WEXITSTATUS(status);
    outcome.peak_kib = usage.ru_maxrss;
  }
  outcome.out = slurp(out_path);
  outcome.err = slurp(err_path);
  std::filesystem::remove(out_path);
  std::filesystem::remove(err_path);
  return outcome;
}

// The lines of a text, each without its "\n".
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace run_program
