/*
 * Decides how the copies of a batch are named and turns down a template that would fail for some
 * of them. name_copies collects what the source offers (stem, MIDlet-Name, labels), then tries the
 * template on the last copy before it hands out a CopyNaming. The methods of CopyNaming expand
 * that same template for one copy at a time, and name_copies runs its checks through them, so what
 * is checked is what a copy later gets.
 */
#include "midlet/copy_naming.h"

#include <utility>
#include <vector>

#include "midlet/attribute_lines.h"
#include "midlet/copy_name.h"
#include "midlet/localised_names.h"
#include "midlet/name_template.h"

namespace jar {
namespace {

constexpr std::string_view kName = "MIDlet-Name";

Error refused(std::string why) { return Error(Refusal{std::move(why)}); }

// The longest MIDlet-Name a template may give this manifest: a byte order
// mark before a MIDlet-Name on the first line takes 3 bytes of that line.
std::size_t longest_name(std::optional<std::span<const std::uint8_t>> manifest) {
  if (!manifest) return kLongestTemplateName;
  const std::string_view text(reinterpret_cast<const char*>(manifest->data()), manifest->size());
  const std::string_view body = without_utf8_mark(text);
  // body is shorter than text only when a mark was taken off, and the match at the start of body
  // means the name is on the very first line.
  const bool first_is_name = body.size() < text.size() && attribute_name_length(body, kName) > 0;
  return first_is_name ? kLongestTemplateName - kUtf8Mark.size() : kLongestTemplateName;
}

}  // namespace

std::string CopyNaming::file_name(std::uint64_t k) const { return copy_name(stem, k); }

std::string CopyNaming::midlet_name(std::uint64_t k) const {
  if (name_template.empty()) return file_name(k);
  // name_copies refuses "{name}" without a source name, so in a naming it returned the empty
  // fallback never reaches a name.
  return expand_name_template(name_template, source_name.value_or(""), stem, k);
}

std::string CopyNaming::localised_name(std::uint64_t k, std::string_view attribute, std::string_view own) const {
  if (name_template.empty()) return file_name(k);
  const auto source = localised_sources.find(attribute_key(attribute));
  return expand_name_template(name_template, source == localised_sources.end() ? own : source->second, stem, k);
}

std::optional<std::string> manifest_midlet_name(std::span<const std::uint8_t> manifest) {
  const AttributeLines lines =
      attribute_lines(without_utf8_mark({reinterpret_cast<const char*>(manifest.data()), manifest.size()}));
  for (auto line = lines.begin(); line != lines.end() && !ends_main_section(*line); ++line) {
    const std::size_t name_length = attribute_name_length(line->text, kName);
    if (name_length == 0) continue;
    // without_blanks gives a view into the joined value, which is a temporary here, so the string
    // has to be made in this same expression.
    return std::string(without_blanks(attribute_value(line, attribute_end(line, lines.end()).next, name_length)));
  }
  return std::nullopt;
}

Result<CopyNaming> name_copies(std::string_view source_file_name, const CopyOptions& options,
                               std::optional<std::span<const std::uint8_t>> manifest,
                               std::span<const std::uint8_t> jad, std::uint64_t count) {
  CopyNaming naming{source_stem(source_file_name), options.name_template, std::nullopt, std::nullopt};
  if (manifest) naming.source_name = manifest_midlet_name(*manifest);
  // Labels are read before the early return below, because they are wanted with the default names
  // too.
  if (options.label) naming.labels = midlet_labels(manifest.value_or(std::span<const std::uint8_t>{}), jad);
  if (naming.name_template.empty()) return naming;
  if (std::optional<std::string> why = name_template_error(naming.name_template)) return refused(*why);
  // A MIDlet-Name with an empty value still counts as a source name here; only a missing attribute
  // is refused.
  if (uses_source_name(naming.name_template) && !naming.source_name) {
    return refused("the name template uses {name}, but the source's manifest has no MIDlet-Name");
  }
  // Only the number changes from copy to copy: the last copy's name is the
  // longest, and what else could be wrong with a name shows in any.
  if (std::optional<std::string> why = template_name_error(naming.midlet_name(count), longest_name(manifest))) {
    return refused(*why);
  }
  std::vector<LocalisedNameLine> lines = localised_names(manifest.value_or(std::span<const std::uint8_t>{}));
  if (uses_source_name(naming.name_template)) {
    for (LocalisedNameLine& line : lines) {
      // try_emplace keeps the first value of a key: after "Nokia-MIDlet-Name-en: A", a second such
      // line with B changes nothing. The value is copied, not moved, since the check below still
      // reads it.
      if (line.main_section) naming.localised_sources.try_emplace(attribute_key(line.attribute), line.value);
    }
  }
  // The JAD's lines join only after localised_sources is filled, or their values could stand in
  // for "{name}" ahead of the line's own.
  for (LocalisedNameLine& line : localised_names(jad)) lines.push_back(std::move(line));
  for (const LocalisedNameLine& line : lines) {
    if (std::optional<std::string> why = template_name_error(naming.localised_name(count, line.attribute, line.value))) {
      return refused(*why);
    }
  }
  return naming;
}

}  // namespace jar
