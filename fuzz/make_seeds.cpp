// Writes the fuzzer's starting archives into a folder: one of each kind the
// tests craft byte by byte (every method, ZIP64, a stub, encryption, broken
// records, size lies), so that the fuzzer starts inside the format.
//
//   jar_fuzz_seeds FOLDER

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/zip_builder.h"

namespace zb = zip_builder;

namespace {

// Pairs each seed's name with a function that builds its bytes; main runs these in turn and writes
// each result to its own .zip file. Many seeds start from the same three-member game and change
// something in it. A field set before layout() is there when the archive is laid out, while one
// overwritten between layout() and bytes() goes out as it stands, which is how the false offsets,
// counts and disk numbers are made. Builders share no state, so their order has no effect.
constexpr const char* kManifest = "Manifest-Version: 1.0\nMIDlet-Name: Game\nMIDlet-Vendor: Me\n";

zb::Bytes text_of_size(std::size_t n) {
  zb::Bytes out(n);
  // The literal has nine characters before its terminating zero, so i % 9 never reaches that. For
  // n = 300 this gives 33 full lines and then "abc".
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>("abcdefgh\n"[i % 9]);
  return out;
}

// A small game: manifest, folder entry, class file.
zb::Archive game(std::uint16_t method) {
  zb::Archive a;
  // Later seeds reach members by position, so this order counts: 0 the folder, 1 the manifest, 2
  // the class file. The folder stays stored whatever the method.
  a.add("META-INF/", {}, zb::kStored);
  a.add("META-INF/MANIFEST.MF", zb::bytes_of(kManifest), method);
  a.add("Game.class", text_of_size(300), method);
  return a;
}

// Takes the archive by value, so the caller's stays as it was. Seeds that falsify a field after
// layout() call bytes() themselves: going through here would lay the archive out again.
zb::Bytes laid_out(zb::Archive a) {
  a.layout();
  return a.bytes();
}

using Seed = std::pair<const char*, std::function<zb::Bytes()>>;

const std::vector<Seed>& seeds() {
  static const std::vector<Seed> all = {
      {"empty", [] { return laid_out(zb::Archive{}); }},
      {"stored", [] { return laid_out(game(zb::kStored)); }},
      {"deflate", [] { return laid_out(game(zb::kDeflate)); }},
      {"bzip2", [] { return laid_out(game(zb::kBzip2)); }},
      {"zstd", [] { return laid_out(game(zb::kZstd)); }},
      {"zip64",
       [] {
         zb::Archive a = game(zb::kDeflate);
         a.zip64 = true;
         for (zb::Member& m : a.members) m.zip64 = true;
         return laid_out(a);
       }},
      {"stub",
       [] {
         zb::Archive a = game(zb::kDeflate);
         a.stub = zb::bytes_of("#!/bin/sh\nexec java -jar \"$0\"\n");
         return laid_out(a);
       }},
      {"stub-in-offsets",
       [] {
         zb::Archive a = game(zb::kStored);
         a.stub = zb::bytes_of("MZ stub");
         a.stub_in_offsets = true;
         return laid_out(a);
       }},
      {"comment",
       [] {
         zb::Archive a = game(zb::kStored);
         // PK\x05\x06 is the signature of ZIP's end record, so a reader searching backwards from
         // the end meets this false one first.
         a.end.comment = zb::bytes_of("archive comment PK\x05\x06 inside");
         return laid_out(a);
       }},
      {"encrypted",
       [] {
         zb::Archive a;
         a.add("secret.txt", zb::bytes_of("hidden"), zb::kStored, zb::kFlagEncrypted);
         return laid_out(a);
       }},
      {"aes",
       [] {
         zb::Archive a;
         zb::Member& m = a.add("aes.bin", zb::bytes_of("hidden"), zb::kStored);
         // Only the recorded method changes, in both headers; the member was added as stored.
         m.local.method = m.central.method = zb::kAes;
         m.central.extra = zb::aes_extra(zb::AesField{});
         return laid_out(a);
       }},
      {"method-14",
       [] {
         zb::Archive a;
         zb::Member& m = a.add("lzma.bin", zb::bytes_of("data"), zb::kStored);
         m.local.method = m.central.method = 14;
         return laid_out(a);
       }},
      {"bad-crc",
       [] {
         zb::Archive a = game(zb::kStored);
         // Flipping one bit gives a wrong checksum whatever the right one is.
         a.members[1].central.crc32 ^= 1;
         return laid_out(a);
       }},
      {"names",
       [] {
         zb::Archive a;
         a.add("caf\x82.txt", zb::bytes_of("cp437"), zb::kStored);
         a.add("ti\xe1\xba\xbfng.txt", zb::bytes_of("utf-8"), zb::kDeflate, zb::kFlagUtf8);
         a.add("manifest.mf", zb::bytes_of("MIDlet-Name: Root\r\n"), zb::kStored);
         a.add("../up\\and/back", {}, zb::kStored);
         a.add("Game.class", zb::bytes_of("one"), zb::kStored);
         a.add("Game.class", zb::bytes_of("two"), zb::kStored);
         return laid_out(a);
       }},
      {"long-cp437-name",
       [] {
         // 22,000 box-drawing characters: three UTF-8 bytes each, too long
         // for the copy's 16-bit name length.
         zb::Archive a;
         // The source's own name still fits, 22,000 bytes against a limit of 65,535; as UTF-8 it
         // takes 66,000.
         a.add(std::string(22000, '\xC4'), zb::bytes_of("x"), zb::kStored);
         return laid_out(a);
       }},
      {"small-size-big-data",
       [] {
         zb::Archive a;
         zb::Member& m = a.add("bomb.bin", zb::Bytes(1 << 16, 0), zb::kDeflate);
         m.central.uncompressed_size = m.local.uncompressed_size = 100;
         return laid_out(a);
       }},
      {"huge-recorded-size",
       [] {
         zb::Archive a;
         zb::Member& m = a.add("huge.bin", zb::bytes_of("tiny"), zb::kDeflate);
         m.zip64 = true;
         a.layout();
         // ZIP64 order: uncompressed size, compressed size, header offset. The first claims 2^63
         // bytes, the second is the data's real size, and 0 is where the only member starts.
         m.central.extra = zb::zip64_extra({std::uint64_t{1} << 63, m.data.size(), 0});
         return a.bytes();
       }},
      {"many-empty",
       [] {
         zb::Archive a;
         for (int i = 0; i < 300; ++i) a.add("e" + std::to_string(i), {}, zb::kStored);
         return laid_out(a);
       }},
      {"zip64-count-lies",
       [] {
         zb::Archive a = game(zb::kStored);
         a.zip64 = true;
         a.layout();
         // Claims 2^40 entries where the archive has three.
         a.zip64_end->entries_total = a.zip64_end->entries_on_disk = std::uint64_t{1} << 40;
         return a.bytes();
       }},
      {"offset-outside",
       [] {
         zb::Archive a = game(zb::kStored);
         a.layout();
         a.end.directory_offset = 0x7FFFFFF0;
         return a.bytes();
       }},
      {"header-offset-outside",
       [] {
         zb::Archive a = game(zb::kStored);
         a.layout();
         a.members[2].central.header_offset = 0x10000000;
         return a.bytes();
       }},
      {"overlapped",
       [] {
         zb::Archive a = game(zb::kDeflate);
         a.layout();
         // Two directory records now lead to one local header, the manifest's.
         a.members[2].central.header_offset = a.members[1].central.header_offset;
         return a.bytes();
       }},
      {"multi-disk",
       [] {
         zb::Archive a = game(zb::kStored);
         a.layout();
         a.end.disk_number = 1;
         return a.bytes();
       }},
      {"truncated",
       [] {
         zb::Bytes bytes = laid_out(game(zb::kDeflate));
         // ZIP's end record takes 22 bytes without a comment, so cutting 30 removes it and the
         // last 8 bytes of the directory.
         bytes.resize(bytes.size() - 30);
         return bytes;
       }},
  };
  return all;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  for (const auto& [name, build] : seeds()) {
    std::string path = std::string(argv[1]) + "/" + name + ".zip";
    zb::Bytes bytes = build();
    std::FILE* out = std::fopen(path.c_str(), "wb");
    // The result of fclose counts too, since buffered bytes may fail to reach the disk only then.
    if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() ||
        std::fclose(out) != 0) {
      std::perror(path.c_str());
      return 1;
    }
  }
  return 0;
}
