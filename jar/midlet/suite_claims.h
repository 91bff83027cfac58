#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace jar {

// Whether a manifest or JAD line begins an attribute that claims something
// only one installed suite can hold, so that a handset refuses a second suite
// that asks for it: Nokia-MIDlet-UID-<n> (a fixed application UID),
// MIDlet-Push-<n> (a push connection, such as a port) and
// MicroEdition-Handler-<n>-ID (a content handler's ID). <n> is a decimal
// number from 1 without leading zeros; the name is matched in any letter
// case and with blanks before its colon, as MIDlet-Name is
// (attribute_name_length). A copy leaves these attributes out; without them
// a handset gives each copy a UID and a handler ID of its own.
bool is_suite_claim(std::string_view line);

// The names of the claims (is_suite_claim) of one or more manifests and JADs,
// in order, each once: names that differ in letter case alone are one
// attribute, spelled as it first stood. Each text is read in one pass, its
// names kept one after the other; they are sorted once, when taken, so that
// the time grows with the claims as n log n.
class SuiteClaims {
 public:
  void add(std::span<const std::uint8_t> text);
  std::vector<std::string> take() &&;

 private:
  struct Name {
    std::size_t at;
    std::size_t size;
  };
  std::string text_;  // every name found, one after the other
  std::vector<Name> names_;
};

// The claims of one manifest or JAD, as SuiteClaims gathers them.
std::vector<std::string> suite_claims(std::span<const std::uint8_t> text);

}  // namespace jar
