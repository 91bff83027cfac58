#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "midlet/localised_names.h"
#include "midlet/midlet_label.h"

namespace jar {

// What a copy's JAD says about the copy.
struct JadEdit {
  std::string_view midlet_name;    // every MIDlet-Name, and with `labels` the labels
  std::string_view jar_file_name;  // the last path segment of MIDlet-Jar-URL
  std::uint64_t jar_size = 0;      // MIDlet-Jar-Size, in bytes
  const MidletLabels* labels = nullptr;  // relabels every well-formed MIDlet-<n>
  // Makes every Nokia-MIDlet-Name-<locale>; when empty they are `midlet_name`.
  LocalisedName localised_name;
};

// The source's JAD made into the copy's. Attribute names are matched in any
// letter case and with blanks before the colon (attribute_name_length). Every
// MIDlet-Name attribute becomes "MIDlet-Name: <midlet_name>" on one line,
// however long: a JAD is read line by line, and a handset would take a folded
// name for a shorter one.
// MIDlet-Jar-RSA-SHA1 and MIDlet-Certificate-* attributes are dropped, as the
// copy's JAR no longer matches them, and so are the claims only one installed
// suite can hold (is_suite_claim). Every Nokia-MIDlet-Name-<locale> becomes
// "<attribute>: " and what `localised_name` makes of it and its own value, on one
// line, as the manifest's. Every MIDlet-Jar-URL and MIDlet-Jar-Size value is
// replaced, and with `labels` every well-formed MIDlet-<n> label as the
// manifest's (relabel_value), and every Nokia-MIDlet-<n>-<locale> as
// relabel_localised; their attribute name and the line end stay, and for the
// first three the blanks around the value. Every other byte of the file stays, in its own
// encoding (new values are UTF-8, the JAD's default) and with its own line
// ends (CR LF, LF or CR alone); a last line without a line end gets the JAD's
// own. A replaced or dropped attribute takes the lines after it that begin
// with a space with it, so a folded value comes out whole on one line.
std::vector<std::uint8_t> rewrite_jad(std::span<const std::uint8_t> jad, const JadEdit& edit);

// Whether a JAD (or a manifest) signs its JAR: it has a MIDlet-Jar-RSA-SHA1 or a
// MIDlet-Certificate-* attribute, which rewrite_jad drops.
bool has_signature_attribute(std::span<const std::uint8_t> jad);

// The values of every attribute `name` in a JAD (matched as rewrite_jad
// matches names), without the blanks around them, continuation lines joined.
std::vector<std::string> jad_values(std::span<const std::uint8_t> jad, std::string_view name);

}  // namespace jar
