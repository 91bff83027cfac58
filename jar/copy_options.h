#pragma once

namespace jar {

// What a batch may do beyond the window's copies. The window leaves both off;
// the command line sets them from --jad and --label.
struct CopyOptions {
  // Write "<copy_name>.jad" beside each copy, made from the source's own JAD.
  bool jad = false;
  // Give every MIDlet-<n> attribute the copy's name as its label.
  bool label = false;
};

}  // namespace jar
