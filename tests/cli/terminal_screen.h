#pragma once

// A small model of a terminal: it turns the bytes a program drew on a
// pseudo-terminal (child_process::run_on_terminal) into the rows left on
// screen and the progress drawings in between.

#include <string>
#include <vector>

namespace terminal_screen {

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

}  // namespace terminal_screen
