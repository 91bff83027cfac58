/*
 * Makes a copy's JAD in one pass over the source's lines, appending to a buffer either the bytes
 * as they were or a new attribute. rewrite_jad deals with names, signatures and suite claims
 * itself; for the rest, replaced_name_length picks the lines and new_value makes their values.
 * Those two test the same kinds of attribute, so a kind added to one has to be added to the other.
 * has_signature_attribute and jad_values only read, through the same line helpers.
 */
#include "midlet/jad.h"

#include <algorithm>
#include <optional>

#include "midlet/attribute_lines.h"
#include "midlet/jar_url.h"
#include "midlet/midlet_label.h"
#include "midlet/signature_files.h"
#include "midlet/suite_claims.h"

namespace jar {
namespace {

constexpr std::string_view kName = "MIDlet-Name";
constexpr std::string_view kJarUrl = "MIDlet-Jar-URL";
constexpr std::string_view kJarSize = "MIDlet-Jar-Size";

std::string_view as_chars(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The value between the blanks around it.
struct Blanks {
  // The three parts are views into the text that was split, and joined in this order they give it
  // back.
  std::string_view before;
  std::string_view value;
  std::string_view after;
};

Blanks split_blanks(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size() && is_blank(text[begin])) ++begin;
  // end stops at begin, so a text of blanks alone goes whole into before and leaves value and
  // after empty.
  std::size_t end = text.size();
  while (end > begin && is_blank(text[end - 1])) --end;
  return {text.substr(0, begin), text.substr(begin, end - begin), text.substr(end)};
}

// The new value of the attribute that starts this line, or nothing when the
// line stays as it is.
std::optional<std::string> new_value(std::string_view line, std::size_t name_length,
                                     const std::string& value, const JadEdit& edit) {
  // These views point into value, which the caller keeps alive until the new text is built.
  const Blanks blanks = split_blanks(value);
  auto between_blanks = [&blanks](const std::string& inner) {
    return std::string(blanks.before) + inner + std::string(blanks.after);
  };
  if (attribute_name_length(line, kJarUrl)) {
    return between_blanks(with_jar_file_name(blanks.value, edit.jar_file_name));
  }
  // The old blanks stay: " 1200 " with a jar_size of 1350 becomes " 1350 ".
  if (attribute_name_length(line, kJarSize)) return between_blanks(std::to_string(edit.jar_size));
  if (localised_name_length(line)) {
    const std::string_view own = without_blanks(value);
    // Unlike the URL and the size, this value gets exactly one space before it, whatever blanks
    // the old one had.
    return " " + (edit.localised_name ? edit.localised_name(attribute_name(line, name_length), own)
                                      : std::string(edit.midlet_name));
  }
  // From here on labels is not null: replaced_name_length returns 0 for both kinds of label
  // without it, so such a line never gets here.
  if (localised_label_length(line)) return relabel_localised(value, edit.midlet_name, *edit.labels);
  return relabel_value(line, value, edit.midlet_name, *edit.labels);
}

// The length of the name through its colon when the value may be replaced, else 0. Passing this
// test is not final, as new_value can still leave the line alone.
std::size_t replaced_name_length(std::string_view line, const MidletLabels* labels) {
  for (std::string_view name : {kJarUrl, kJarSize}) {
    if (std::size_t length = attribute_name_length(line, name)) return length;
  }
  if (std::size_t length = localised_name_length(line)) return length;
  if (!labels) return 0;
  if (std::size_t length = localised_label_length(line)) return length;
  return midlet_attribute_length(line);
}

}  // namespace

std::vector<std::uint8_t> rewrite_jad(std::span<const std::uint8_t> jad, const JadEdit& edit) {
  const std::string_view text = as_chars(jad);
  const std::string_view body = without_utf8_mark(text);
  const AttributeLines lines = attribute_lines(body);
  // The JAD's own line end, for a last line that has none.
  const auto ended = std::find_if(lines.begin(), lines.end(),
                                  [](const AttributeLine& line) { return !line.end.empty(); });
  // CR LF serves when no line has an end, as in a JAD of one unfinished line.
  const std::string_view line_end = ended == lines.end() ? "\r\n" : ended->end;

  // Puts back the byte order mark, which is what text has in front of body; without a mark this is
  // empty.
  std::string out(text.substr(0, text.size() - body.size()));
  out.reserve(jad.size() + 2 * edit.midlet_name.size() + 64);
  // The loop header has no step: each branch moves at itself, by one line or past a whole
  // attribute.
  for (auto at = lines.begin(); at != lines.end();) {
    const std::string_view line = at->text;
    if (attribute_name_length(line, kName) || is_signature_attribute(line) || is_suite_claim(line)) {
      const AttributeEnd end = attribute_end(at, lines.end());
      // The name as the manifest carries it, so that any reader finds the two equal.
      if (attribute_name_length(line, kName)) {
        out += "MIDlet-Name: ";
        out += edit.midlet_name;
        // The end of the attribute's last line, not its first, because the folded lines become
        // one. It is empty when the file stops there, and the line end added after the loop then
        // closes the line.
        out += end.last_end;
      }
      at = end.next;
      continue;
    }
    const std::size_t name_length = replaced_name_length(line, edit.labels);
    if (name_length > 0) {
      const AttributeEnd end = attribute_end(at, lines.end());
      const std::string value = attribute_value(at, end.next, name_length);
      if (std::optional<std::string> replaced = new_value(line, name_length, value, edit)) {
        // The name keeps its spelling and any blanks before the colon; only what follows is new.
        out += line.substr(0, name_length);
        out += *replaced;
        out += end.last_end;
        at = end.next;
        continue;
      }
    }
    // Also reached when new_value gave nothing. Only this one line is copied then, and the lines
    // that continue it follow in the next turns of the loop.
    out += line;
    out += at->end;
    ++at;
  }
  // Java's manifest reader skips a last line without a line end, where a
  // handset reads it: ended, both read the same name as the manifest's.
  if (!body.empty() && body.back() != '\n' && body.back() != '\r') out += line_end;
  return std::vector<std::uint8_t>(out.begin(), out.end());
}

bool has_signature_attribute(std::span<const std::uint8_t> jad) {
  const AttributeLines lines = attribute_lines(without_utf8_mark(as_chars(jad)));
  return std::any_of(lines.begin(), lines.end(),
                     [](const AttributeLine& line) { return is_signature_attribute(line.text); });
}

std::vector<std::string> jad_values(std::span<const std::uint8_t> jad, std::string_view name) {
  const AttributeLines lines = attribute_lines(without_utf8_mark(as_chars(jad)));
  std::vector<std::string> values;
  for (auto line = lines.begin(); line != lines.end();) {
    const std::size_t name_length = attribute_name_length(line->text, name);
    if (name_length == 0) {
      ++line;
      continue;
    }
    const AttributeLines::Iterator next = attribute_end(line, lines.end()).next;
    // An attribute with an empty value adds an empty string, so the result has one entry for each
    // matching attribute.
    values.emplace_back(split_blanks(attribute_value(line, next, name_length)).value);
    // Goes on after the continuation lines, which are already part of the value.
    line = next;
  }
  return values;
}

}  // namespace jar
