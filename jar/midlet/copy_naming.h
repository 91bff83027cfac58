#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "midlet/midlet_label.h"
#include "zip/error.h"

namespace jar {

// What a batch may do beyond the window's copies. The window leaves both off;
// the command line sets them from --jad and --label.
struct CopyOptions {
  // Write "<copy_name>.jad" beside each copy, made from the source's own JAD.
  bool jad = false;
  // Give every MIDlet-<n> attribute the copy's name as its label.
  bool label = false;
  // What each copy's MIDlet-Name (and, with `label`, its labels) becomes:
  // "{name}" is the source's own MIDlet-Name, "{stem}" the file's stem, "{k}"
  // the copy's number. Empty means "{stem}-{k}", the copy's file name.
  std::string name_template;
  // Replace whatever regular file stands under a copy's (or its JAD's) name,
  // not only this source's earlier copies: the output folder's business,
  // carried here with the rest of what the command line asks.
  bool force = false;
};

// What each copy of one batch is called, decided once before the first copy:
// its file name, the MIDlet-Name its manifest and JAD carry, and with
// --label the labels of its MIDlets.
struct CopyNaming {
  std::string stem;           // source_stem of the source
  std::string name_template;  // checked; empty: the copy's file name
  // The source's own MIDlet-Name, when its manifest has one.
  std::optional<std::string> source_name;
  // Set with options.label.
  std::optional<MidletLabels> labels;
  // With a template that uses "{name}": what "{name}" stands for in every
  // Nokia-MIDlet-Name-<locale> of that attribute (by attribute_key), in the
  // manifest and the JAD alike: the value of the first such line of the
  // manifest's main section, as for MIDlet-Name, so that both files name the
  // copy alike.
  std::map<std::string, std::string, std::less<>> localised_sources = {};

  // "<stem>-<k>", the copy's file name without ".jar".
  std::string file_name(std::uint64_t k) const;
  // The copy's MIDlet-Name: the template filled in, by default the file name.
  std::string midlet_name(std::uint64_t k) const;
  // The copy's Nokia-MIDlet-Name-<locale> for a line of the attribute
  // `attribute` whose own value is `own`: the template filled in with the
  // manifest's value of that attribute for "{name}" (`own` where the
  // manifest's main section has none), by default the file name.
  std::string localised_name(std::uint64_t k, std::string_view attribute, std::string_view own) const;
};

// The naming of a batch of `count` copies of the source file named
// `source_file_name` (the name alone, no folder), from its manifest (nothing when it has none) and its JAD (empty without
// one). A name template that cannot name every copy is refused (a Refusal
// that says why): a bad field, "{name}" for a source without a MIDlet-Name, or a name
// that a handset cannot take for some copy, its MIDlet-Name or any of its
// Nokia-MIDlet-Name-<locale> of the manifest and the JAD.
Result<CopyNaming> name_copies(std::string_view source_file_name, const CopyOptions& options,
                               std::optional<std::span<const std::uint8_t>> manifest,
                               std::span<const std::uint8_t> jad, std::uint64_t count);

// The value of the first MIDlet-Name attribute of a manifest's main section,
// without the blanks around it; nothing when there is none.
std::optional<std::string> manifest_midlet_name(std::span<const std::uint8_t> manifest);

}  // namespace jar
