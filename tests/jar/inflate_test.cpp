// Deflate data is decoded whole in one libdeflate call when it is as long as
// such data can be, and in pieces by zlib otherwise; bytes after the end of the
// stream, within the recorded compressed size, are ignored either way.

#include "zip/inflate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "copies/file_source.h"
#include "support/pseudo_random.h"
#include "support/scratch_dir.h"
#include "support/zip_builder.h"
#include "zip/zip_reader.h"

namespace {

namespace zb = zip_builder;
using Bytes = std::vector<std::uint8_t>;

struct TailCase {
  const char* what;
  std::size_t contents;
  std::size_t tail;  // bytes after the stream, counted in the compressed size
};

TEST(Inflate, BytesAfterTheStreamAreIgnored) {
  const TailCase cases[] = {
      {"no tail", 100000, 0},
      {"short tail: decoded whole", 100000, 1000},
      {"tail longer than the data can be: decoded in pieces", 10, 1 << 20},
      {"empty contents with a tail", 0, 300},
  };
  for (const TailCase& c : cases) {
    SCOPED_TRACE(c.what);
    zb::Archive archive;
    zb::Member& m = archive.add("a.txt", sample_text(c.contents, 1), zb::kDeflate);
    m.data.resize(m.data.size() + c.tail, 0xA5);
    m.local.compressed_size = m.central.compressed_size = static_cast<std::uint32_t>(m.data.size());
    archive.layout();
    ScratchDir dir;
    write_file(dir / "a.jar", archive.bytes());
    auto file = platform::File::open_read(dir / "a.jar");
    ASSERT_TRUE(file.ok());
    jar::Result<jar::ZipReader> reader = jar::ZipReader::open(jar::file_source(std::move(file).value()));
    ASSERT_TRUE(reader.ok()) << reader.error().text();
    jar::Result<Bytes> contents = reader->read(0);
    ASSERT_TRUE(contents.ok()) << contents.error().text();
    EXPECT_TRUE(*contents == sample_text(c.contents, 1));
  }
}

// The one-call decoder succeeds only on exactly the recorded size; anything
// else is left to the streaming decoder, which names the fault.
TEST(Inflate, WholeDecodingNeedsTheExactSize) {
  const Bytes contents = sample_text(5000, 1);
  const Bytes data = zb::deflate_raw(contents);
  jar::ByteBuffer out;
  jar::WholeInflater whole;
  EXPECT_TRUE(whole.inflate(data, contents.size(), out));
  EXPECT_TRUE(Bytes(out.begin(), out.end()) == contents);
  EXPECT_FALSE(whole.inflate(data, contents.size() - 1, out)) << "more data than room";
  EXPECT_FALSE(whole.inflate(data, contents.size() + 1, out)) << "less data than recorded";
  EXPECT_FALSE(whole.inflate(std::span(data).first(data.size() / 2), contents.size(), out))
      << "stream cut short";
  EXPECT_FALSE(whole.inflate(Bytes{0xFF, 0xFF, 0xFF}, 10, out)) << "corrupt stream";
}

}  // namespace
