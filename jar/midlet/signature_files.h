#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace jar {

// Which entries a copy leaves out, by the entries' names in archive order:
// the signature files META-INF/<x>.SF, whose digests of the manifest no longer
// hold once MIDlet-Name changes, and the signature blocks beside them,
// META-INF/<x>.RSA, .DSA and .EC. Letter case does not matter, as for Java's
// JarFile; files in folders below META-INF are no signature files.
std::vector<bool> signature_files(const std::vector<std::string_view>& names);

// Whether a manifest or JAD line begins the attribute MIDlet-Jar-RSA-SHA1 or a
// MIDlet-Certificate-<n>-<m>: the signature of the whole JAR and its chain of
// certificates, which a copy's JAR no longer matches. Matched in any letter
// case and with blanks before the colon, as MIDlet-Name is
// (attribute_name_length).
bool is_signature_attribute(std::string_view line);

}  // namespace jar
