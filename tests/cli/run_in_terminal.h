#pragma once

// Runs a program on a pseudo-terminal of a given size, as an interactive
// shell would, and reads what it draws. A small model of the terminal turns
// the bytes into the rows left on screen and the progress drawings in between.

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/run_program.h"

namespace run_in_terminal {

struct Outcome {
  int exit_status = -1;  // -1 when the program did not exit normally
  std::string bytes;     // as the terminal received them (its "\n" became "\r\n")
  double seconds = 0;    // from start to exit
};

inline Outcome run(const std::string& program, const std::vector<std::string>& args,
                   const std::filesystem::path& cwd, unsigned short columns) {
  Outcome outcome;
  winsize size{};
  size.ws_row = 24;
  size.ws_col = columns;
  const auto start = std::chrono::steady_clock::now();
  int terminal = -1;
  pid_t pid = ::forkpty(&terminal, nullptr, nullptr, &size);
  if (pid == 0) {
    run_program::exec_in(program, args, cwd);
  }
  if (pid < 0) return outcome;
  char buffer[4096];
  for (;;) {
    ssize_t got = ::read(terminal, buffer, sizeof buffer);
    if (got > 0) {
      outcome.bytes.append(buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the program and its terminal are gone
    }
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) outcome.exit_status = WEXITSTATUS(status);
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ::close(terminal);
  return outcome;
}

// UTF-8 characters, one string each.
inline std::vector<std::string> characters(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 1;
    while (i + length < text.size() && (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80) {
      ++length;
    }
    out.push_back(text.substr(i, length));
    i += length;
  }
  return out;
}

struct Screen {
  std::vector<std::string> rows;      // what stays, trailing blanks dropped
  std::vector<std::string> drawings;  // every text drawn over a row from its start
};

// Replays the bytes of a program that writes only text, "\r" and "\r\n";
// every character takes one column (all this tool prints).
inline Screen replay(const std::string& bytes) {
  Screen screen;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    const std::string line = bytes.substr(start, end - start);
    std::vector<std::string> cells;
    std::size_t piece_start = 0;
    for (;;) {
      const std::size_t cr = line.find('\r', piece_start);
      const std::string piece = line.substr(piece_start, cr == std::string::npos ? std::string::npos : cr - piece_start);
      if (piece_start > 0 || cr != std::string::npos) screen.drawings.push_back(piece);
      const std::vector<std::string> chars = characters(piece);
      if (cells.size() < chars.size()) cells.resize(chars.size(), " ");
      for (std::size_t i = 0; i < chars.size(); ++i) cells[i] = chars[i];
      if (cr == std::string::npos) break;
      piece_start = cr + 1;
    }
    std::string row;
    for (const std::string& cell : cells) row += cell;
    while (!row.empty() && row.back() == ' ') row.pop_back();
    screen.rows.push_back(row);
    start = end + 2;
  }
  return screen;
}

}  // namespace run_in_terminal
