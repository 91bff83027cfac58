#pragma once

#include <string>

// The smallest MIDlet suite whose JAD and manifest agree: one MIDlet, its
// name, vendor and version in both files.
namespace midlet_suite {

inline const std::string kManifest =
    "Manifest-Version: 1.0\r\nMIDlet-Name: Game\r\nMIDlet-Vendor: V\r\nMIDlet-Version: 1.0\r\n"
    "MIDlet-1: Game, /icon.png, G\r\n\r\n";
inline const std::string kJad =
    "MIDlet-Name: Game\r\nMIDlet-Vendor: V\r\nMIDlet-Version: 1.0\r\nMIDlet-Jar-URL: game.jar\r\n"
    "MIDlet-Jar-Size: 1\r\nMIDlet-1: Game, /icon.png, G\r\n";

}  // namespace midlet_suite
