/*
 * Gathers the old labels of a suite's MIDlets and writes new ones into its attributes.
 * midlet_labels reads the JAD and the manifest into one MidletLabels, which relabelling then only
 * reads, so it must be complete before the first attribute is rewritten. append_relabelled joins
 * the lines of an attribute, has relabel_value or relabel_localised build the new value, and folds
 * the result into the output. Lookups rely on the records being sorted by number as text, the
 * order midlet_labels leaves them in.
 */
#include "midlet/midlet_label.h"

#include <algorithm>

#include "midlet/attribute_lines.h"
#include "midlet/localised_names.h"

namespace jar {
namespace {

constexpr std::string_view kMidletPrefix = "MIDlet-";

std::string_view as_chars(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// "1" of "MIDlet-1:", of a line that begins with a MIDlet-<n> attribute.
std::string_view midlet_number(std::string_view line) {
  // The line must already have passed midlet_attribute_length: the subtraction needs a position
  // behind the prefix and would wrap round on the 0 that number_end gives when there is no number.
  return line.substr(kMidletPrefix.size(), number_end(line, kMidletPrefix.size()) - kMidletPrefix.size());
}

// Adds the old labels of the well-formed MIDlet-<n> lines of `text` (of its
// main section alone when `main_only`) to `labels`, unsorted.
void add_labels_of(std::string_view text, bool main_only, MidletLabels& labels) {
  const AttributeLines lines = attribute_lines(without_utf8_mark(text));
  for (auto line = lines.begin(); line != lines.end();) {
    if (main_only && ends_main_section(*line)) return;
    const std::size_t name_length = midlet_attribute_length(line->text);
    if (name_length == 0) {
      ++line;
      continue;
    }
    const AttributeLines::Iterator next = attribute_end(line, lines.end()).next;
    const std::string value = attribute_value(line, next, name_length);
    if (std::optional<MidletValue> parts = midlet_value(value)) {
      const std::string_view number = midlet_number(line->text);
      // The record is made before the text grows, while text.size() is still where the number will
      // begin. With 6 bytes held, "2" and "Chess" give {6, 1, 5} and leave 12 bytes.
      labels.old_labels.push_back({labels.text.size(), static_cast<std::uint32_t>(number.size()),
                                   static_cast<std::uint32_t>(parts->label.size())});
      labels.text += number;
      labels.text += parts->label;
    }
    // Continuation lines are already joined into the value, so they are stepped over, also when
    // the value was malformed and nothing was recorded.
    line = next;
  }
}

}  // namespace

std::size_t midlet_attribute_length(std::string_view line) {
  if (!starts_with_any_case(line, kMidletPrefix)) return 0;
  const std::size_t at = number_end(line, kMidletPrefix.size());
  return at > 0 ? with_colon(line, at) : 0;
}

std::string_view MidletLabels::number(const OldLabel& old) const {
  return std::string_view(text).substr(old.at, old.number_size);
}

std::string_view MidletLabels::old_label(const OldLabel& old) const {
  return std::string_view(text).substr(old.at + old.number_size, old.label_size);
}

std::optional<std::string_view> MidletLabels::old_label(std::string_view wanted) const {
  // Numbers compare as text, "10" before "2", exactly as midlet_labels sorts them; a numeric order
  // here would make the binary search miss entries.
  const auto found = std::lower_bound(old_labels.begin(), old_labels.end(), wanted,
                                      [this](const OldLabel& old, std::string_view n) { return number(old) < n; });
  if (found == old_labels.end() || number(*found) != wanted) return std::nullopt;
  return old_label(*found);
}

// Counts allocated capacity, not used size. The text includes the labels of repeated numbers, as
// midlet_labels drops only their records.
std::uint64_t MidletLabels::bytes() const { return text.capacity() + old_labels.capacity() * sizeof(OldLabel); }

std::string MidletLabels::label(std::string_view number, std::string_view own_label,
                                std::string_view name) const {
  std::string out;
  for (char c : name) {
    if (c != ',') out += c;
  }
  // Counts distinct numbers, so a MIDlet-1 in both the JAD and the manifest is still one MIDlet.
  // With two, the name "Go, Pro" and the old label "Chess" give "Go Pro Chess".
  if (old_labels.size() > 1) {
    out += ' ';
    out += old_label(number).value_or(own_label);
  }
  return out;
}

std::string MidletLabels::localised_label(std::string_view own_label, std::string_view name) const {
  // Commas of the name stay, unlike in label(), because no further fields follow in this value.
  std::string out(name);
  if (old_labels.size() > 1) {
    out += ' ';
    out += own_label;
  }
  return out;
}

MidletLabels midlet_labels(std::span<const std::uint8_t> manifest, std::span<const std::uint8_t> jad) {
  MidletLabels labels;
  add_labels_of(as_chars(jad), false, labels);
  add_labels_of(as_chars(manifest), true, labels);
  // The first label of a number counts, the JAD's before the manifest's.
  std::stable_sort(labels.old_labels.begin(), labels.old_labels.end(),
                   [&labels](const MidletLabels::OldLabel& a, const MidletLabels::OldLabel& b) {
                     return labels.number(a) < labels.number(b);
                   });
  // Works only on sorted records, where equal numbers are neighbours. It keeps the first of each
  // run, and the stable sort has left the JAD's there because the JAD was added first.
  const auto repeated = std::unique(labels.old_labels.begin(), labels.old_labels.end(),
                                    [&labels](const MidletLabels::OldLabel& a, const MidletLabels::OldLabel& b) {
                                      return labels.number(a) == labels.number(b);
                                    });
  labels.old_labels.erase(repeated, labels.old_labels.end());
  labels.old_labels.shrink_to_fit();
  labels.text.shrink_to_fit();
  return labels;
}

std::optional<MidletValue> midlet_value(std::string_view value) {
  const std::size_t first = value.find(',');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = value.find(',', first + 1);
  // Exactly two commas are accepted. The icon between them may be empty, so "Chess,,a.B" is
  // well-formed while "Chess,/i.png," is not.
  if (second == std::string_view::npos || value.find(',', second + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view field = value.substr(0, first);
  const std::string_view label = without_blanks(field);
  if (label.empty() || without_blanks(value.substr(second + 1)).empty()) return std::nullopt;
  // The offset is valid because the label is a view into the field, not a copy. For " Chess ,
  // /i.png, a.B" it is 1, and the parts are " ", "Chess" and " , /i.png, a.B". They point into the
  // caller's value, which must outlive them.
  const std::size_t label_at = static_cast<std::size_t>(label.data() - field.data());
  return MidletValue{value.substr(0, label_at), label, value.substr(label_at + label.size())};
}

std::optional<std::string> relabel_value(std::string_view line, std::string_view value, std::string_view name,
                                         const MidletLabels& labels) {
  const std::optional<MidletValue> parts = midlet_value(value);
  if (!parts) return std::nullopt;
  return std::string(parts->before) + labels.label(midlet_number(line), parts->label, name) +
         std::string(parts->after);
}

std::optional<std::string> relabel_localised(std::string_view value, std::string_view name,
                                             const MidletLabels& labels) {
  const std::string_view own = without_blanks(value);
  if (own.empty()) return std::nullopt;
  // The value replaces everything behind the colon, so it brings its own separating space; blanks
  // around the old label are not kept.
  return " " + labels.localised_label(own, name);
}

std::optional<AttributeLines::Iterator> append_relabelled(std::string& out, AttributeLines::Iterator first,
                                                          AttributeLines::Iterator end, std::string_view name,
                                                          const MidletLabels& labels) {
  const std::string_view line = first->text;
  const std::size_t name_length = midlet_attribute_length(line);
  // At most one of the two lengths is above 0, so their sum below is the length of whichever
  // attribute name matched.
  const std::size_t localised_length = name_length > 0 ? 0 : localised_label_length(line);
  if (name_length == 0 && localised_length == 0) return std::nullopt;
  const AttributeLines::Iterator next = attribute_end(first, end).next;
  const std::optional<std::string> value =
      name_length > 0 ? relabel_value(line, attribute_value(first, next, name_length), name, labels)
                      : relabel_localised(attribute_value(first, next, localised_length), name, labels);
  // Checked before anything is appended, so that on nothing the caller can copy the line itself
  // without leaving half an attribute in the output.
  if (!value) return std::nullopt;
  append_folded(out, std::string(line.substr(0, name_length + localised_length)) + *value, "\r\n", "\r\n");
  return next;
}

std::vector<std::uint8_t> relabel_manifest(std::span<const std::uint8_t> manifest, std::string_view name,
                                           const MidletLabels& labels) {
  const std::string_view text = as_chars(manifest);
  const std::string_view body = without_utf8_mark(text);
  const AttributeLines lines = attribute_lines(body);
  // Puts back the byte order mark that was cut off for parsing; without one this is empty.
  std::string out(text.substr(0, text.size() - body.size()));
  out.reserve(manifest.size() + manifest.size() / 8 + name.size() * 4);
  bool main_section = true;
  for (auto line = lines.begin(); line != lines.end();) {
    // Once false it stays false, so a MIDlet-<n> line in a later section passes through unchanged,
    // just as midlet_labels did not count it.
    main_section = main_section && !ends_main_section(*line);
    if (main_section) {
      if (std::optional<AttributeLines::Iterator> next = append_relabelled(out, line, lines.end(), name, labels)) {
        line = *next;
        continue;
      }
    }
    // Only one line is copied here. The continuation lines of an attribute that was not relabelled
    // follow in later rounds of the loop.
    out += line->text;
    out += "\r\n";
    ++line;
  }
  return std::vector<std::uint8_t>(out.begin(), out.end());
}

}  // namespace jar
