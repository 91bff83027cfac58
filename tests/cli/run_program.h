#pragma once

// Runs a program in a given working folder with exact arguments (no shell),
// and gives back its exit status, what it wrote on stdout and stderr, and its
// peak resident size; or starts it and lets the test read its output as it
// comes, signal it (on POSIX), and close its output.

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace run_program {

struct Outcome {
  int exit_status = -1;  // -1 when the program did not exit normally
  std::string out;
  std::string err;
  long peak_kib = 0;  // as the kernel counts it: a forked child starts with this process's size
};

// A file's bytes as text.
inline std::string slurp(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = read_file(path);
  return std::string(bytes.begin(), bytes.end());
}

// A file for one run's standard output, named for this process and the run:
// under wine a finished child's handles may still be open for a moment, so a
// name used again can still be taken by the run before.
inline std::filesystem::path output_path(unsigned long process_id) {
  static std::atomic<unsigned> runs{0};
  return std::filesystem::temp_directory_path() /
         ("jarclone-out-" + std::to_string(process_id) + "-" + std::to_string(++runs));
}

#ifdef _WIN32
// One argument as CommandLineToArgvW reads it back: quoted, with the
// backslashes before a quote (or before the closing quote) doubled.
inline std::wstring quoted_argument(const std::wstring& arg) {
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, L'\\');
  return out + L"\"";
}

inline std::wstring wide(const std::string& utf8) {
  const std::u8string text(utf8.begin(), utf8.end());
  return std::filesystem::path(text).wstring();
}

inline Outcome run(const std::string& program, const std::vector<std::string>& args,
                   const std::filesystem::path& cwd) {
  const std::filesystem::path out_path = output_path(GetCurrentProcessId());
  std::filesystem::path err_path = out_path;
  err_path += ".err";
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE out = CreateFileW(out_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  HANDLE err = CreateFileW(err_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  std::wstring command_line = quoted_argument(wide(program));
  for (const std::string& arg : args) command_line += L" " + quoted_argument(wide(arg));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  Outcome outcome;
  DWORD not_started = 0;
  if (out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE &&
      CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, cwd.c_str(), &startup,
                     &process)) {
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code)) outcome.exit_status = static_cast<int>(code);
    PROCESS_MEMORY_COUNTERS memory{};
    if (GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory)) {
      outcome.peak_kib = static_cast<long>(memory.PeakWorkingSetSize / 1024);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  } else {
    not_started = GetLastError();
  }
  if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
  if (err != INVALID_HANDLE_VALUE) CloseHandle(err);
  outcome.out = slurp(out_path);
  outcome.err = slurp(err_path);
  // Said where a test prints what the program wrote, so that a run that never
  // started is told apart from one that failed.
  if (not_started != 0) outcome.err += "not started: Windows error " + std::to_string(not_started) + "\n";
  std::error_code ignored;  // a file left in the temporary folder harms no test
  std::filesystem::remove(out_path, ignored);
  std::filesystem::remove(err_path, ignored);
  return outcome;
}

// A program running in a given working folder, its standard output on a pipe
// that the test reads line by line and may close, its standard error dropped.
class Running {
 public:
  Running(const std::string& program, const std::vector<std::string>& args,
          const std::filesystem::path& cwd) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE write_end = nullptr;
    if (!CreatePipe(&out_, &write_end, &inherit, 0)) return;
    SetHandleInformation(out_, HANDLE_FLAG_INHERIT, 0);
    HANDLE null = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    std::wstring command_line = quoted_argument(wide(program));
    for (const std::string& arg : args) command_line += L" " + quoted_argument(wide(arg));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = write_end;
    startup.hStdError = null;
    PROCESS_INFORMATION process{};
    if (null != INVALID_HANDLE_VALUE &&
        CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, cwd.c_str(), &startup,
                       &process)) {
      CloseHandle(process.hThread);
      process_ = process.hProcess;
    }
    CloseHandle(write_end);
    if (null != INVALID_HANDLE_VALUE) CloseHandle(null);
  }
  ~Running() {
    close_output();
    if (process_ != nullptr && !waited_) {
      TerminateProcess(process_, 1);
      wait();
    }
    if (process_ != nullptr) CloseHandle(process_);
  }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

  bool started() const { return process_ != nullptr && out_ != nullptr; }

  // The next line of standard output without its "\r\n"; nothing at its end.
  std::optional<std::string> read_line() {
    for (;;) {
      std::size_t newline = pending_.find('\n');
      if (newline != std::string::npos) {
        std::string line = pending_.substr(0, newline);
        pending_.erase(0, newline + 1);
        if (line.ends_with('\r')) line.pop_back();
        return line;
      }
      char buffer[4096];
      DWORD n = 0;
      if (out_ == nullptr || !ReadFile(out_, buffer, sizeof buffer, &n, nullptr) || n == 0) return std::nullopt;
      pending_.append(buffer, n);
    }
  }

  // Goes away as a reader does: the program's next write finds no reader.
  void close_output() {
    if (out_ != nullptr) CloseHandle(out_);
    out_ = nullptr;
  }

  // Waits for the end; the exit status.
  int wait() {
    waited_ = true;
    DWORD code = 0;
    if (WaitForSingleObject(process_, INFINITE) != WAIT_OBJECT_0 || !GetExitCodeProcess(process_, &code)) return -1;
    return static_cast<int>(code);
  }

  int killed_by = 0;  // Windows has no signals that end a program

 private:
  HANDLE process_ = nullptr;
  HANDLE out_ = nullptr;
  bool waited_ = false;
  std::string pending_;
};
#else
// In a forked child: becomes the program in the folder, or exits with 127.
[[noreturn]] inline void exec_in(const std::string& program, const std::vector<std::string>& args,
                                 const std::filesystem::path& cwd) {
  if (::chdir(cwd.c_str()) != 0) ::_exit(127);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

inline Outcome run(const std::string& program, const std::vector<std::string>& args,
                   const std::filesystem::path& cwd) {
  const std::filesystem::path out_path = output_path(::getpid());
  std::filesystem::path err_path = out_path;
  err_path += ".err";
  // Freed heap given back first, so that the child starts small.
  ::malloc_trim(0);
  pid_t pid = ::fork();
  if (pid == 0) {
    int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(127);
    exec_in(program, args, cwd);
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
  std::error_code ignored;  // a file left in the temporary folder harms no test
  std::filesystem::remove(out_path, ignored);
  std::filesystem::remove(err_path, ignored);
  return outcome;
}

// A program running in a given working folder, its standard output on a pipe
// that the test reads line by line and may close, its standard error dropped.
class Running {
 public:
  Running(const std::string& program, const std::vector<std::string>& args,
          const std::filesystem::path& cwd) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      int null = ::open("/dev/null", O_WRONLY);
      if (null < 0 || ::dup2(fds[1], 1) < 0 || ::dup2(null, 2) < 0) ::_exit(127);
      exec_in(program, args, cwd);
    }
    ::close(fds[1]);
    out_ = fds[0];
  }
  ~Running() {
    close_output();
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      wait();
    }
  }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

  bool started() const { return pid_ > 0 && out_ >= 0; }

  // The next line of standard output without its "\n"; nothing at its end.
  std::optional<std::string> read_line() {
    for (;;) {
      std::size_t newline = pending_.find('\n');
      if (newline != std::string::npos) {
        std::string line = pending_.substr(0, newline);
        pending_.erase(0, newline + 1);
        return line;
      }
      char buffer[4096];
      ssize_t n = out_ < 0 ? 0 : ::read(out_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return std::nullopt;
      pending_.append(buffer, static_cast<std::size_t>(n));
    }
  }

  // Goes away as a reader does: the program's next write finds no reader.
  void close_output() {
    if (out_ >= 0) ::close(out_);
    out_ = -1;
  }

  void send(int signal) const { ::kill(pid_, signal); }

  // Waits for the end; the exit status, or -1 when a signal ended the program.
  int wait() {
    int status = 0;
    waited_ = true;
    if (::waitpid(pid_, &status, 0) != pid_) return -1;
    if (WIFSIGNALED(status)) killed_by = WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  int killed_by = 0;  // the signal that ended the program, if one did

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool waited_ = false;
  std::string pending_;
};

#endif

// The lines of a text, each without its "\n" (and on Windows its "\r").
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
#ifdef _WIN32
    if (line.ends_with('\r')) line.pop_back();
#endif
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

}  // namespace run_program
