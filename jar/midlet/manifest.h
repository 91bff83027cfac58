#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "midlet/localised_names.h"
#include "midlet/midlet_label.h"

namespace jar {

// Whether an entry name, upper-cased by the full Unicode case mapping, is
// "META-INF/MANIFEST.MF" or "MANIFEST.MF".
bool is_manifest_entry(std::string_view name);

// Whether an entry is the JAR's own manifest, META-INF/MANIFEST.MF in any
// letter case, as Java finds it: the one whose attributes a handset reads.
bool is_jar_manifest(std::string_view name);

// The copy's manifest, made on bytes: every MIDlet-Name attribute (its line
// and continuation lines), its name in any letter case and with blanks before
// its colon (attribute_name_length), becomes "MIDlet-Name: <new_name>",
// folded at 72 bytes; every Nokia-MIDlet-Name-<locale> keeps its attribute
// name and gets what `localised` makes of it and its own value (`new_name`
// when empty), folded alike. MIDlet-Jar-RSA-SHA1 and
// MIDlet-Certificate-* attributes are dropped, as the copy's JAR no longer
// matches them, and so are the claims only one installed suite can hold
// (is_suite_claim), wherever they stand. Every other line keeps its bytes,
// in whatever encoding, and every line ends in CR LF (CR LF, LF and CR alone
// end a line). A UTF-8 byte order mark before the first line stays, and the
// attribute behind it is read like any other; the mark counts in the first
// line's 72 bytes. Never fails.
std::vector<std::uint8_t> rewrite_manifest(std::span<const std::uint8_t> manifest,
                                           std::string_view new_name, const LocalisedName& localised = {});

// The copy's manifest into `out` (what it held replaced): rewrite_manifest's,
// with `labels` also relabelled as relabel_manifest says, both in one pass
// over the lines where they stand, so that a large manifest is held once
// beside its copy.
void write_copy_manifest(std::span<const std::uint8_t> manifest, std::string_view new_name,
                         const LocalisedName& localised, const MidletLabels* labels, std::string& out);

}  // namespace jar
