#pragma once

#include <string>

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
};

}  // namespace jar
