/*
 * Loads a JAD and rewrites its bytes for a copy with another name, JAR file name and size.
 * read_jad checks and loads the file; rewrite_jad splits the text into lines, replaces the
 * attributes it recognises and copies the other lines with their own line ends. Since an attribute
 * can run over several lines, rewrite_jad and jad_values both join it through attribute_at and
 * then skip the lines it used. Lines are views into the caller's bytes, so those bytes must stay
 * alive and unchanged meanwhile.
 */
#include "jar/jad.h"

#include <algorithm>
#include <optional>

#include "jar/jar_url.h"
#include "jar/midlet_label.h"
#include "jar/utf8.h"
#include "platform/file.h"
#include "platform/fs.h"

namespace jar {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kName = "MIDlet-Name:";
constexpr std::string_view kJarUrl = "MIDlet-Jar-URL:";
constexpr std::string_view kJarSize = "MIDlet-Jar-Size:";

std::string_view as_chars(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string as_text(const std::string& path) {
  return to_valid_utf8(std::span(reinterpret_cast<const std::uint8_t*>(path.data()), path.size()));
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

struct Line {
  std::string_view text;
  std::string_view end;  // "\n", "\r\n", or empty for a last line without one
};

// The JAD's lines after a UTF-8 byte order mark, which the caller keeps.
std::vector<Line> lines_of(std::string_view text) {
  // Only a line feed ends a line here; a carriage return without one behind it stays in the text.
  std::vector<Line> lines;
  while (!text.empty()) {
    const std::size_t feed = text.find('\n');
    if (feed == std::string_view::npos) {
      lines.push_back({text, {}});
      break;
    }
    // For "ab\r\n" feed is 3 and end is 2, so the text is "ab" and the line end "\r\n". The test
    // for feed > 0 keeps an empty first line from reading before the text.
    const std::size_t end = feed > 0 && text[feed - 1] == '\r' ? feed - 1 : feed;
    lines.push_back({text.substr(0, end), text.substr(end, feed + 1 - end)});
    text.remove_prefix(feed + 1);
  }
  return lines;
}

std::string_view without_mark(std::string_view text) {
  if (text.starts_with(kUtf8Mark)) text.remove_prefix(kUtf8Mark.size());
  return text;
}

// One attribute: lines [first, end), the first holding "<name>:", the others
// its continuation lines.
struct Attribute {
  std::size_t name_length;  // the name and its colon
  std::size_t end;
  std::string value;  // everything after the colon, continuation lines joined
};

Attribute attribute_at(const std::vector<Line>& lines, std::size_t first, std::size_t name_length) {
  // The end starts one past the first line and moves over each line that begins with a space. That
  // one space is dropped, so "Na" followed by " me" joins to "Name".
  Attribute attribute{name_length, first + 1, std::string(lines[first].text.substr(name_length))};
  while (attribute.end < lines.size() && lines[attribute.end].text.starts_with(' ')) {
    attribute.value += lines[attribute.end].text.substr(1);
    ++attribute.end;
  }
  return attribute;
}

// The value between the blanks around it.
struct Blanks {
  std::string_view before;
  std::string_view value;
  std::string_view after;
};

Blanks split_blanks(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size() && is_blank(text[begin])) ++begin;
  // Stopping at begin keeps a value of blanks alone from being counted twice: it all goes to
  // before, and the other two parts are empty.
  std::size_t end = text.size();
  while (end > begin && is_blank(text[end - 1])) --end;
  return {text.substr(0, begin), text.substr(begin, end - begin), text.substr(end)};
}

std::size_t name_length_of(std::string_view line, std::string_view name_with_colon) {
  // Zero means no match, so callers use the result as a condition too. The match is exact in
  // letter case and allows no blank before the colon.
  return line.starts_with(name_with_colon) ? name_with_colon.size() : 0;
}

// The new value of the attribute that starts this line, or nothing when the
// line stays as it is.
std::optional<std::string> new_value(std::string_view line, const Attribute& attribute,
                                     const JadEdit& edit, bool several) {
  const Blanks blanks = split_blanks(attribute.value);
  // The blanks around the old value are kept: " Old" becomes " New", with the space after the
  // colon intact.
  auto between_blanks = [&blanks](const std::string& value) {
    return std::string(blanks.before) + value + std::string(blanks.after);
  };
  if (name_length_of(line, kName)) return between_blanks(std::string(edit.copy_name));
  if (name_length_of(line, kJarUrl)) {
    return between_blanks(with_jar_file_name(blanks.value, edit.jar_file_name));
  }
  if (name_length_of(line, kJarSize)) return between_blanks(std::to_string(edit.jar_size));
  // Other attributes reach this point only when edit.label is set, because replaced_name_length
  // gives 0 for them otherwise. The full value goes in, blanks included.
  return relabel_value(attribute.value, edit.copy_name, several);
}

std::size_t replaced_name_length(std::string_view line, bool label) {
  // These three are replaced whatever the label flag says; it only decides about the other MIDlet
  // attributes.
  for (std::string_view name : {kName, kJarUrl, kJarSize}) {
    if (std::size_t length = name_length_of(line, name)) return length;
  }
  return label ? midlet_attribute_length(line) : 0;
}

}  // namespace

std::string jad_path_of(const std::string& jar_path) {
  const std::string name = platform::file_name_of(jar_path);
  const std::size_t dot = name.rfind('.');
  // The dot is looked for in the file name alone, so a dot in a folder name cuts nothing. For
  // "dir/my.game.jar" the sizes give 15 - 11 + 7 = 11, which keeps "dir/my.game". A leading dot
  // does not count: ".jar" becomes ".jar.jad".
  const std::size_t keep = dot == std::string::npos || dot == 0 ? jar_path.size()
                                                                 : jar_path.size() - name.size() + dot;
  return jar_path.substr(0, keep) + ".jad";
}

Result<std::vector<std::uint8_t>> read_jad(const std::string& path) {
  if (!platform::is_regular_file(path)) {
    return Error(Refusal{"JAD file not found: " + as_text(path)});
  }
  auto cannot_read = [&path](std::int32_t code) {
    return Error(Refusal{"cannot read JAD file " + as_text(path) + ": " +
                         Error(OsFailure{code}).text()});
  };
  auto file = platform::File::open_read(path);
  if (!file) return cannot_read(file.error().code);
  auto size = file->size();
  if (!size) return cannot_read(size.error().code);
  // Checked before the buffer is allocated, so a huge file costs no memory.
  if (size.value() > kLargestJad) {
    return Error(Refusal{"JAD file " + as_text(path) + " is larger than 1 MiB; a JAD holds a few lines"});
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size.value()));
  auto read = file->read_at(0, bytes);
  if (!read) return cannot_read(read.error().code);
  // Drops the tail of the buffer if fewer bytes were read than the size announced.
  bytes.resize(read.value());
  const std::string_view text = as_chars(bytes);
  // Attribute names are compared as single ASCII bytes, which would match nothing in UTF-16 text.
  if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) {
    return Error(Refusal{"JAD file " + as_text(path) +
                         " is UTF-16; only UTF-8 and other ASCII-based encodings can be "
                         "rewritten"});
  }
  return bytes;
}

std::vector<std::uint8_t> rewrite_jad(std::span<const std::uint8_t> jad, const JadEdit& edit) {
  const std::string_view text = as_chars(jad);
  const std::string_view body = without_mark(text);
  const std::vector<Line> lines = lines_of(body);
  // Counted over the whole JAD before any line is rewritten, since the new value of one label
  // depends on whether there are others.
  const bool several = std::count_if(lines.begin(), lines.end(), [](const Line& line) {
                         return midlet_attribute_length(line.text) > 0;
                       }) > 1;

  // Copies the byte order mark, if any: the difference in size is 3 bytes with a mark and 0
  // without.
  std::string out(text.substr(0, text.size() - body.size()));
  // Only an estimate to save reallocations; the string still grows when the new values need more.
  out.reserve(jad.size() + 2 * edit.copy_name.size() + 64);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    const std::size_t name_length = replaced_name_length(line.text, edit.label);
    if (name_length > 0) {
      const Attribute attribute = attribute_at(lines, i, name_length);
      if (std::optional<std::string> value = new_value(line.text, attribute, edit, several)) {
        // The name comes from the old line, the value goes on one line even if it was folded
        // before, and the line end is that of the attribute's last line. A last line without a
        // line end therefore still has none.
        out += line.text.substr(0, name_length);
        out += *value;
        out += lines[attribute.end - 1].end;
        // Steps to the attribute's last line, and the loop's ++i then moves past it. Without this
        // the old continuation lines would be written behind the new value.
        i = attribute.end - 1;
        continue;
      }
    }
    // Also reached when new_value gives nothing: only this line is copied, and its continuation
    // lines are left to the next rounds.
    out += line.text;
    out += line.end;
  }
  return std::vector<std::uint8_t>(out.begin(), out.end());
}

std::vector<std::string> jad_values(std::span<const std::uint8_t> jad, std::string_view name) {
  const std::vector<Line> lines = lines_of(without_mark(as_chars(jad)));
  const std::string name_with_colon = std::string(name) + ":";
  std::vector<std::string> values;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!name_length_of(lines[i].text, name_with_colon)) continue;
    const Attribute attribute = attribute_at(lines, i, name_with_colon.size());
    // A repeated attribute adds one value for each occurrence, in file order, without the blanks
    // around it.
    values.emplace_back(split_blanks(attribute.value).value);
    i = attribute.end - 1;
  }
  return values;
}

}  // namespace jar
