#include "midlet/signature_files.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

#include "midlet/attribute_lines.h"

namespace jar {
namespace {

constexpr std::string_view kFolder = "META-INF/";
constexpr std::string_view kJarSignature = "MIDlet-Jar-RSA-SHA1";
constexpr std::string_view kCertificate = "MIDlet-Certificate-";

std::string ascii_upper(std::string_view text) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  return upper;
}

// A file right in META-INF, cut at its last dot: the base name and the
// extension, both upper case. Nothing for any other name.
struct MetaInfFile {
  std::string base;
  std::string extension;
};

std::optional<MetaInfFile> meta_inf_file(std::string_view name) {
  // Most names are elsewhere; they cost no copy.
  if (name.size() <= kFolder.size() || ascii_upper(name.substr(0, kFolder.size())) != kFolder) {
    return std::nullopt;
  }
  const std::string upper = ascii_upper(name);
  const std::string_view file = std::string_view(upper).substr(kFolder.size());
  const std::size_t dot = file.rfind('.');
  if (file.find('/') != std::string_view::npos || dot == std::string_view::npos) {
    return std::nullopt;
  }
  return MetaInfFile{std::string(file.substr(0, dot)), std::string(file.substr(dot + 1))};
}

bool is_block(std::string_view extension) {
  return extension == "RSA" || extension == "DSA" || extension == "EC";
}

}  // namespace

std::vector<bool> signature_files(const std::vector<std::string_view>& names) {
  // Two passes over the names, so that nothing is held per entry but its answer.
  std::set<std::string> signed_bases;
  for (std::string_view name : names) {
    std::optional<MetaInfFile> file = meta_inf_file(name);
    if (file && file->extension == "SF") signed_bases.insert(std::move(file->base));
  }
  std::vector<bool> left_out(names.size(), false);
  if (signed_bases.empty()) return left_out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::optional<MetaInfFile> file = meta_inf_file(names[i]);
    left_out[i] = file && signed_bases.contains(file->base) &&
                  (file->extension == "SF" || is_block(file->extension));
  }
  return left_out;
}

bool is_signature_attribute(std::string_view line) {
  if (attribute_name_length(line, kJarSignature)) return true;
  if (!starts_with_any_case(line, kCertificate)) return false;
  const std::size_t name_end = line.find_first_of(": \t", kCertificate.size());
  return name_end != std::string_view::npos && name_end > kCertificate.size() && with_colon(line, name_end) > 0;
}

}  // namespace jar
