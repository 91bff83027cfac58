#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "jar/copy_options.h"
#include "jar/midlet_label.h"
#include "jar/error.h"

namespace jar {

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

  // "<stem>-<k>", the copy's file name without ".jar".
  std::string file_name(std::uint64_t k) const;
  // The copy's MIDlet-Name: the template filled in, by default the file name.
  std::string midlet_name(std::uint64_t k) const;
};

// The naming of a batch of `count` copies of the source at `source_path`,
// from its manifest (nothing when it has none) and its JAD (empty without
// one). A name template that cannot name every copy is refused (a Refusal
// that says why): a bad field, "{name}" for a source without a MIDlet-Name, or a name
// that a handset cannot take for some copy.
Result<CopyNaming> name_copies(const std::string& source_path, const CopyOptions& options,
                                            std::optional<std::span<const std::uint8_t>> manifest,
                                            std::span<const std::uint8_t> jad, std::uint64_t count);

// The value of the first MIDlet-Name attribute of a manifest's main section,
// without the blanks around it; nothing when there is none.
std::optional<std::string> manifest_midlet_name(std::span<const std::uint8_t> manifest);

}  // namespace jar
