#include "midlet/copy_naming.h"

#include "midlet/attribute_lines.h"
#include "midlet/copy_name.h"
#include "midlet/localised_names.h"
#include "midlet/name_template.h"

namespace jar {
namespace {

constexpr std::string_view kName = "MIDlet-Name:";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

Error refused(std::string why) { return Error(Refusal{std::move(why)}); }

// The longest MIDlet-Name a template may give this manifest: a byte order
// mark before a MIDlet-Name on the first line takes 3 bytes of that line.
std::size_t longest_name(std::optional<std::span<const std::uint8_t>> manifest) {
  if (!manifest) return kLongestTemplateName;
  const std::string_view text(reinterpret_cast<const char*>(manifest->data()), manifest->size());
  const std::string_view body = without_utf8_mark(text);
  const bool first_is_name = body.size() < text.size() && body.starts_with(kName);
  return first_is_name ? kLongestTemplateName - kUtf8Mark.size() : kLongestTemplateName;
}

}  // namespace

std::string CopyNaming::file_name(std::uint64_t k) const { return copy_name(stem, k); }

std::string CopyNaming::midlet_name(std::uint64_t k) const {
  if (name_template.empty()) return file_name(k);
  return expand_name_template(name_template, source_name.value_or(""), stem, k);
}

std::string CopyNaming::localised_name(std::uint64_t k, std::string_view own) const {
  if (name_template.empty()) return file_name(k);
  return expand_name_template(name_template, own, stem, k);
}

std::optional<std::string> manifest_midlet_name(std::span<const std::uint8_t> manifest) {
  const AttributeLines lines =
      attribute_lines(without_utf8_mark({reinterpret_cast<const char*>(manifest.data()), manifest.size()}));
  for (auto line = lines.begin(); line != lines.end() && !ends_main_section(*line); ++line) {
    if (!line->text.starts_with(kName)) continue;
    std::string value = attribute_value(line, attribute_end(line, lines.end()).next, kName.size());
    const std::size_t begin = value.find_first_not_of(" \t");
    if (begin == std::string::npos) return std::string();
    std::size_t end = value.size();
    while (is_blank(value[end - 1])) --end;
    return value.substr(begin, end - begin);
  }
  return std::nullopt;
}

Result<CopyNaming> name_copies(std::string_view source_file_name, const CopyOptions& options,
                               std::optional<std::span<const std::uint8_t>> manifest,
                               std::span<const std::uint8_t> jad, std::uint64_t count) {
  CopyNaming naming{source_stem(source_file_name), options.name_template, std::nullopt, std::nullopt};
  if (manifest) naming.source_name = manifest_midlet_name(*manifest);
  if (options.label) naming.labels = midlet_labels(manifest.value_or(std::span<const std::uint8_t>{}), jad);
  if (naming.name_template.empty()) return naming;
  if (std::optional<std::string> why = name_template_error(naming.name_template)) return refused(*why);
  if (uses_source_name(naming.name_template) && !naming.source_name) {
    return refused("the name template uses {name}, but the source's manifest has no MIDlet-Name");
  }
  // Only the number changes from copy to copy: the last copy's name is the
  // longest, and what else could be wrong with a name shows in any.
  if (std::optional<std::string> why = template_name_error(naming.midlet_name(count), longest_name(manifest))) {
    return refused(*why);
  }
  std::vector<std::string> own_names = localised_names(manifest.value_or(std::span<const std::uint8_t>{}));
  for (std::string& own : localised_names(jad)) own_names.push_back(std::move(own));
  for (const std::string& own : own_names) {
    if (std::optional<std::string> why = template_name_error(naming.localised_name(count, own))) return refused(*why);
  }
  return naming;
}

}  // namespace jar
