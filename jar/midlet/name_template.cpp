/*
 * Checks and fills in the template from which copies get their names. A single scanner, walk,
 * splits a template into plain text and fields, and the check, the query and the expansion each
 * hand it their own callbacks, so they agree on what a field is. A template should pass
 * name_template_error before it is expanded, and the expanded name is then checked by
 * template_name_error.
 */
#include "midlet/name_template.h"

#include <array>

#include "zip/utf8.h"

namespace jar {
namespace {

enum class Field { Name, Stem, K };

struct FieldText {
  Field field;
  std::string_view text;
};

// The braces are part of each text, so matching is exact: "{K}" or "{ k }" is no field.
constexpr std::array<FieldText, 3> kFields{{{Field::Name, "{name}"}, {Field::Stem, "{stem}"}, {Field::K, "{k}"}}};

// The field a template holds at its start, when it holds one.
std::optional<FieldText> field_at(std::string_view text) {
  for (const FieldText& field : kFields) {
    if (text.starts_with(field.text)) return field;
  }
  return std::nullopt;
}

// Calls `on_text` with each run of plain text and `on_field` with each field,
// in order. Stops at a "{" that opens no field and gives the rest from there.
template <typename OnText, typename OnField>
std::optional<std::string_view> walk(std::string_view name_template, OnText on_text, OnField on_field) {
  while (!name_template.empty()) {
    const std::size_t brace = name_template.find('{');
    // Also called with an empty run when a field comes first: "{stem}-{k}" gives "", Stem, "-", K.
    // Without a further brace the run is the whole rest.
    on_text(name_template.substr(0, brace));
    if (brace == std::string_view::npos) break;
    name_template.remove_prefix(brace);
    const std::optional<FieldText> field = field_at(name_template);
    if (!field) return name_template;
    on_field(field->field);
    name_template.remove_prefix(field->text.size());
  }
  return std::nullopt;
}

// Covers the C0 controls, DEL with the C1 controls, and the Unicode line and paragraph separators.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029; }

}  // namespace

std::optional<std::string> name_template_error(std::string_view name_template) {
  if (!decode_utf8(name_template)) {
    return std::string("the name template is not UTF-8, the encoding of a manifest");
  }
  bool has_number = false;
  const std::optional<std::string_view> unknown_at =
      walk(name_template, [](std::string_view) {},
           [&has_number](Field field) { has_number = has_number || field == Field::K; });
  // Tested before has_number, since the scan stopped at the unknown field and may not have reached
  // a later {k}.
  if (unknown_at) {
    const std::size_t close = unknown_at->find('}');
    // For "{x} {k}" the closing brace is at 2 and "{x}" is quoted; with no closing brace the whole
    // rest is.
    const std::string_view unknown =
        unknown_at->substr(0, close == std::string_view::npos ? close : close + 1);
    return "unknown field \"" + to_valid_utf8(unknown) + "\" in the name template; the fields are {name}, {stem} and {k}";
  }
  if (!has_number) return std::string("the name template has no {k}: every copy would carry the same name");
  return std::nullopt;
}

bool uses_source_name(std::string_view name_template) {
  bool uses = false;
  walk(name_template, [](std::string_view) {}, [&uses](Field field) { uses = uses || field == Field::Name; });
  return uses;
}

std::string expand_name_template(std::string_view name_template, std::string_view source_name,
                                 std::string_view stem, std::uint64_t k) {
  std::string out;
  // Inserted text is not scanned again, so a source name that itself contains "{k}" keeps it
  // literally. A template with an unknown field would end just before it.
  walk(name_template, [&out](std::string_view text) { out += text; },
       [&](Field field) {
         switch (field) {
           case Field::Name: out += source_name; break;
           case Field::Stem: out += stem; break;
           case Field::K: out += std::to_string(k); break;
         }
       });
  return out;
}

std::optional<std::string> template_name_error(std::string_view name, std::size_t longest) {
  const std::string shown = to_valid_utf8(name);
  if (name.empty()) return std::string("the name template gives an empty MIDlet-Name");
  for (std::string_view rest = name; !rest.empty();) {
    const FirstCharacter c = first_character(rest);
    if (is_control(c.code_point)) {
      return "the name template gives a MIDlet-Name with a line break or another control character";
    }
    rest.remove_prefix(c.bytes);
  }
  // The limit is in bytes, not characters. By default it is 72 - 13 = 59, so 59 bytes pass and 60
  // are refused.
  if (name.size() > longest) {
    return "the name template gives a MIDlet-Name of " + std::to_string(name.size()) + " bytes, \"" + shown +
           "\"; a handset takes at most " + std::to_string(longest);
  }
  return std::nullopt;
}

}  // namespace jar
