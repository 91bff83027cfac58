#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "midlet/attribute_lines.h"

namespace jar {

// The length of "MIDlet-<n>:" when a line starts with such an attribute name
// (n a decimal number from 1, without leading zeros; the name matched in any
// letter case and with blanks before its colon, as MIDlet-Name is:
// attribute_name_length), else 0.
std::size_t midlet_attribute_length(std::string_view line);

// The labels a copy gives its MIDlets, decided once for both of its files, so
// that the manifest and the JAD label each MIDlet alike. A MIDlet counts when
// a well-formed MIDlet-<n> line ("label, icon, class") of the manifest's main
// section or of the JAD names it: lines of another form and lines of the
// manifest's per-entry sections are left alone, and so are not counted.
struct MidletLabels {
  // Each MIDlet's old label, by its number as written ("1", "2", ...): the
  // JAD's where both files name it, as a handset takes a descriptor's
  // attributes over the manifest's for an unsigned suite, which a copy is.
  // A batch holds them all along, so they are kept compactly: every number
  // and label one after the other in `text`, a record of each, sorted by
  // number.
  struct OldLabel {
    std::uint64_t at = 0;  // where its number begins in `text`, its label behind it
    std::uint32_t number_size = 0;
    std::uint32_t label_size = 0;
  };
  std::string text;
  std::vector<OldLabel> old_labels;

  std::string_view number(const OldLabel& old) const;
  std::string_view old_label(const OldLabel& old) const;
  // The old label of MIDlet `number`, when a file names it.
  std::optional<std::string_view> old_label(std::string_view number) const;
  // The memory they hold.
  std::uint64_t bytes() const;

  // A suite of several MIDlets keeps the old labels after the new name, so
  // that its MIDlets stay apart: "<name> <old label>"; one MIDlet takes the
  // name alone. A MIDlet only some other manifest names keeps its own label.
  // A comma of the name is left out: the label is the first of the three
  // comma-separated fields.
  std::string label(std::string_view number, std::string_view own_label, std::string_view name) const;
  // The label of a Nokia-MIDlet-<n>-<locale> attribute, whose value is the
  // label alone: `name`, and its own old label after it when the suite has
  // several MIDlets.
  std::string localised_label(std::string_view own_label, std::string_view name) const;
};

// The labels of a suite from its manifest (as decoded from the JAR) and its
// JAD (empty when there is none).
MidletLabels midlet_labels(std::span<const std::uint8_t> manifest, std::span<const std::uint8_t> jad);

// A MIDlet-<n> value (everything after the colon), "label, icon, class", split
// around its label: the blanks before the label, the label, and the rest (the
// blanks after it, the icon and class fields) byte for byte. Nothing when the
// value is not three comma-separated fields with a label and a class.
struct MidletValue {
  std::string_view before;
  std::string_view label;
  std::string_view after;
};
std::optional<MidletValue> midlet_value(std::string_view value);

// The value of the MIDlet-<n> attribute that `line` begins with, its old
// value `value`, its label given by `labels` for the copy `name`; nothing when
// the value is not well-formed.
std::optional<std::string> relabel_value(std::string_view line, std::string_view value, std::string_view name,
                                         const MidletLabels& labels);

// The value of a Nokia-MIDlet-<n>-<locale> attribute, `value` its old one, as
// the copy `name` labels it; nothing when the old label is blank.
std::optional<std::string> relabel_localised(std::string_view value, std::string_view name,
                                             const MidletLabels& labels);

// The attribute that begins at `first` when it is a well-formed MIDlet-<n>
// attribute or a Nokia-MIDlet-<n>-<locale> one, relabelled for the copy
// `name` and appended to `out` in lines of at most 72 bytes, each further line
// starting with a space, never split inside a character, each ending in
// CR LF: the line after it. Nothing, and nothing appended, for any other line.
std::optional<AttributeLines::Iterator> append_relabelled(std::string& out, AttributeLines::Iterator first,
                                                          AttributeLines::Iterator end, std::string_view name,
                                                          const MidletLabels& labels);

// A manifest as rewrite_manifest gives it (CR LF after every line) with every
// attribute of its main section relabelled as append_relabelled says. An
// attribute's continuation lines are part of its value. Other lines pass
// unchanged.
std::vector<std::uint8_t> relabel_manifest(std::span<const std::uint8_t> manifest, std::string_view name,
                                           const MidletLabels& labels);

}  // namespace jar
