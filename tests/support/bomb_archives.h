#pragma once

// Archives that lie about sizes, counts and positions, for the memory tests
// of the jar layer and of the command line. The compressed streams of zeros
// are made piece by piece, so that no test holds the decoded size itself.

#include <bzlib.h>
#include <zlib.h>
#include <zstd.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/zip_builder.h"

namespace bomb_archives {

namespace zb = zip_builder;

inline constexpr std::size_t kPiece = 1 << 20;

// Hands `total` zero bytes to `compress(piece, bytes, last)` one piece at a
// time; `last` is true for the final piece.
template <class Compress>
void in_zero_pieces(std::uint64_t total, Compress compress) {
  static const std::vector<std::uint8_t> zeros(kPiece, 0);
  for (std::uint64_t left = total;;) {
    std::size_t piece = left < kPiece ? static_cast<std::size_t>(left) : kPiece;
    left -= piece;
    compress(zeros.data(), piece, left == 0);
    if (left == 0) return;
  }
}

inline zb::Bytes deflate_zeros(std::uint64_t total) {
  z_stream s{};
  if (deflateInit2(&s, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflate");
  zb::Bytes out;
  std::uint8_t buffer[1 << 16];
  int rc = Z_OK;
  in_zero_pieces(total, [&](const std::uint8_t* zeros, std::size_t piece, bool last) {
    s.next_in = const_cast<std::uint8_t*>(zeros);
    s.avail_in = static_cast<uInt>(piece);
    do {
      s.next_out = buffer;
      s.avail_out = sizeof buffer;
      rc = deflate(&s, last ? Z_FINISH : Z_NO_FLUSH);
      out.insert(out.end(), buffer, buffer + (sizeof buffer - s.avail_out));
    } while (s.avail_out == 0);
  });
  deflateEnd(&s);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate end");
  return out;
}

inline zb::Bytes zstd_zeros(std::uint64_t total) {
  ZSTD_CCtx* cctx = ZSTD_createCCtx();
  zb::Bytes out;
  std::uint8_t buffer[1 << 16];
  in_zero_pieces(total, [&](const std::uint8_t* zeros, std::size_t piece, bool last) {
    ZSTD_inBuffer in{zeros, piece, 0};
    ZSTD_EndDirective mode = last ? ZSTD_e_end : ZSTD_e_continue;
    std::size_t remaining;
    do {
      ZSTD_outBuffer o{buffer, sizeof buffer, 0};
      remaining = ZSTD_compressStream2(cctx, &o, &in, mode);
      if (ZSTD_isError(remaining)) throw std::runtime_error(ZSTD_getErrorName(remaining));
      out.insert(out.end(), buffer, buffer + o.pos);
    } while (mode == ZSTD_e_end ? remaining != 0 : in.pos < in.size);
  });
  ZSTD_freeCCtx(cctx);
  return out;
}

inline zb::Bytes bzip2_zeros(std::uint64_t total) {
  bz_stream s{};
  if (BZ2_bzCompressInit(&s, 9, 0, 0) != BZ_OK) throw std::runtime_error("bzip2");
  zb::Bytes out;
  char buffer[1 << 16];
  in_zero_pieces(total, [&](const std::uint8_t* zeros, std::size_t piece, bool last) {
    s.next_in = const_cast<char*>(reinterpret_cast<const char*>(zeros));
    s.avail_in = static_cast<unsigned>(piece);
    int action = last ? BZ_FINISH : BZ_RUN;
    int rc;
    do {
      s.next_out = buffer;
      s.avail_out = sizeof buffer;
      rc = BZ2_bzCompress(&s, action);
      out.insert(out.end(), buffer, buffer + (sizeof buffer - s.avail_out));
    } while (action == BZ_FINISH ? rc != BZ_STREAM_END : s.avail_in > 0);
  });
  BZ2_bzCompressEnd(&s);
  return out;
}

// One entry whose stored data is `data`, recording `recorded` decoded bytes.
inline zb::Archive one_entry(std::uint16_t method, zb::Bytes data, std::uint32_t recorded) {
  zb::Archive a;
  zb::Member& m = a.add("bomb.bin", {}, zb::kStored);
  m.local.method = m.central.method = method;
  m.data = std::move(data);
  m.local.compressed_size = m.central.compressed_size = static_cast<std::uint32_t>(m.data.size());
  m.local.uncompressed_size = m.central.uncompressed_size = recorded;
  a.layout();
  return a;
}

// A three-entry game laid out as ZIP64, so its end record can lie.
inline zb::Archive zip64_game() {
  zb::Archive a;
  a.add("META-INF/MANIFEST.MF", zb::bytes_of("MIDlet-Name: Game\n"));
  a.add("a.class", zb::bytes_of("aaaa"), zb::kDeflate);
  a.add("b.class", zb::bytes_of("bbbb"), zb::kDeflate);
  a.zip64 = true;
  a.layout();
  return a;
}

// An entry whose ZIP64 field records `size` decoded bytes for a few real ones.
inline zb::Bytes recording(std::uint16_t method, std::uint64_t size) {
  zb::Archive a;
  zb::Member& m = a.add("huge.bin", zb::bytes_of("tiny contents"), method);
  m.zip64 = true;
  a.layout();
  m.central.extra = zb::zip64_extra({size, m.data.size(), 0});
  return a.bytes();
}

// `count` empty entries, counted by a ZIP64 end record as more than 65,535 must be.
inline zb::Bytes empty_entries(std::size_t count) {
  zb::Archive a;
  for (std::size_t i = 0; i < count; ++i) a.add("e" + std::to_string(i), {});
  a.zip64 = true;
  a.layout();
  return a.bytes();
}

// `count` entries whose central records all point at the local header and
// data of the first: one body of `body_zeros` zeros, Deflate, read `count` times.
inline zb::Bytes shared_body(std::size_t count, std::size_t body_zeros) {
  zb::Archive a;
  auto name = [](std::size_t i) {
    std::string digits = std::to_string(i);
    return "b" + std::string(6 - digits.size(), '0') + digits;
  };
  a.add(name(0), zb::Bytes(body_zeros, 0), zb::kDeflate);
  for (std::size_t i = 1; i < count; ++i) a.add(name(i), {});
  a.layout();
  for (std::size_t i = 1; i < count; ++i) {
    zb::CentralHeader& h = a.members[i].central;
    zb::Bytes own_name = h.name;
    h = a.members[0].central;
    h.name = own_name;
  }
  return a.bytes();
}

}  // namespace bomb_archives
