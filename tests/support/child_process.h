#pragma once

// The one way tests start other processes. A program runs in a given working
// folder with exact arguments (no shell): to its end, with its exit status,
// what it wrote on stdout and stderr and its peak resident size (`run`); or
// while the test reads its output as it comes, signals it (on POSIX) and
// closes its output (`Running`). On POSIX a forked `Child` also runs a
// program while a test drives it, a program on a pseudo-terminal
// (`run_on_terminal`), or a piece of the test itself in a process of its own
// (`run_in_child`), where a limit or a crash cannot reach the test.

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#else
#include <fcntl.h>
#include <malloc.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/scratch_dir.h"

namespace child_process {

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
// How a child ended.
struct Ending {
  int exit_status = -1;  // -1 when it did not exit normally
  int signal = 0;        // the signal that ended it, if one did
  long peak_kib = 0;     // as the kernel counts it: a forked child starts with this process's size
};

// A forked child of the test. It runs `body` and exits with 0 after it, unless
// `body` ends it first (exec_in, _exit). It is killed when it is still there
// when the object goes.
class Child {
 public:
  explicit Child(const std::function<void()>& body) : Child(body, nullptr) {}
  // The same on a new pseudo-terminal, `columns` wide and 24 rows high, as an
  // interactive shell would start it; terminal() reads what it draws.
  static Child on_terminal(const std::function<void()>& body, unsigned short columns) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    return Child(body, &size);
  }
  ~Child() {
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (terminal_ >= 0) ::close(terminal_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  int terminal() const { return terminal_; }
  void send(int signal) const { ::kill(pid_, signal); }

  // Waits for the end.
  Ending wait() {
    Ending ending;
    int status = 0;
    rusage usage{};
    waited_ = true;
    if (pid_ <= 0 || ::wait4(pid_, &status, 0, &usage) != pid_) return ending;
    return ending_of(status, usage);
  }

  // The exit status once the child has ended within `seconds`; -1 when it
  // ended by a signal; nothing while it still runs.
  std::optional<int> wait_exit(double seconds) {
    if (pid_ <= 0) return -1;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      int status = 0;
      rusage usage{};
      if (::wait4(pid_, &status, WNOHANG, &usage) == pid_) {
        waited_ = true;
        return ending_of(status, usage).exit_status;
      }
      if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  // User plus system CPU time so far, in clock ticks.
  long cpu_ticks() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    // The fields after the command name, which is in parentheses: state is
    // field 3, utime 14, stime 15.
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::vector<std::string> fields;
    for (std::string f; rest >> f;) fields.push_back(f);
    if (fields.size() < 13) return -1;
    return std::stol(fields[11]) + std::stol(fields[12]);
  }

 private:
  Child(const std::function<void()>& body, winsize* terminal_size) {
    pid_ = terminal_size ? ::forkpty(&terminal_, nullptr, nullptr, terminal_size) : ::fork();
    if (pid_ == 0) {
      body();
      ::_exit(0);
    }
  }

  static Ending ending_of(int status, const rusage& usage) {
    Ending ending;
    if (WIFEXITED(status)) ending.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) ending.signal = WTERMSIG(status);
    ending.peak_kib = usage.ru_maxrss;
    return ending;
  }

  pid_t pid_ = -1;
  int terminal_ = -1;
  bool waited_ = false;
};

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

// What a piece of the test run in a child of its own gave back, and how the
// child ended.
struct ChildResult {
  Ending ending;
  std::string written;
};

// Runs `work` in a forked child; the text it returns comes back through a pipe.
inline ChildResult run_in_child(const std::function<std::string()>& work) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  Child child([&] {
    ::close(fds[0]);
    const std::string text = work();
    std::size_t done = 0;
    while (done < text.size()) {
      ssize_t n = ::write(fds[1], text.data() + done, text.size() - done);
      if (n <= 0) ::_exit(4);
      done += static_cast<std::size_t>(n);
    }
  });
  ::close(fds[1]);
  ChildResult result;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
    result.written.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  result.ending = child.wait();
  return result;
}

inline Outcome run(const std::string& program, const std::vector<std::string>& args,
                   const std::filesystem::path& cwd) {
  const std::filesystem::path out_path = output_path(::getpid());
  std::filesystem::path err_path = out_path;
  err_path += ".err";
  // Freed heap given back first, so that the child starts small.
  ::malloc_trim(0);
  Outcome outcome;
  {
    Child child([&] {
      int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(127);
      exec_in(program, args, cwd);
    });
    const Ending ending = child.wait();
    outcome.exit_status = ending.exit_status;
    if (ending.exit_status >= 0) outcome.peak_kib = ending.peak_kib;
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
    child_.emplace([&] {
      int null = ::open("/dev/null", O_WRONLY);
      if (null < 0 || ::dup2(fds[1], 1) < 0 || ::dup2(null, 2) < 0) ::_exit(127);
      exec_in(program, args, cwd);
    });
    ::close(fds[1]);
    out_ = fds[0];
  }
  ~Running() { close_output(); }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

  bool started() const { return child_ && child_->started() && out_ >= 0; }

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

  void send(int signal) const { child_->send(signal); }

  // Waits for the end; the exit status, or -1 when a signal ended the program.
  int wait() {
    const Ending ending = child_->wait();
    killed_by = ending.signal;
    return ending.exit_status;
  }

  int killed_by = 0;  // the signal that ended the program, if one did

 private:
  std::optional<Child> child_;
  int out_ = -1;
  std::string pending_;
};

// What a program run on a pseudo-terminal drew.
struct TerminalOutcome {
  int exit_status = -1;  // -1 when the program did not exit normally
  std::string bytes;     // as the terminal received them (its "\n" became "\r\n")
  double seconds = 0;    // from start to exit
};

inline TerminalOutcome run_on_terminal(const std::string& program, const std::vector<std::string>& args,
                                       const std::filesystem::path& cwd, unsigned short columns) {
  TerminalOutcome outcome;
  const auto start = std::chrono::steady_clock::now();
  Child child = Child::on_terminal([&] { exec_in(program, args, cwd); }, columns);
  if (!child.started()) return outcome;
  char buffer[4096];
  for (;;) {
    ssize_t got = ::read(child.terminal(), buffer, sizeof buffer);
    if (got > 0) {
      outcome.bytes.append(buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the program and its terminal are gone
    }
  }
  outcome.exit_status = child.wait().exit_status;
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return outcome;
}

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

}  // namespace child_process
