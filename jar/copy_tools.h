#pragma once

#include "jar/byte_buffer.h"
#include "jar/deflater.h"

namespace jar {

// What one thread builds copies with, kept from copy to copy: its compressor,
// the buffer that takes the contents of the entries it makes itself, and the
// buffer of its last copy's archive, which its next copy writes over. Fresh
// memory for every archive would cost a page fault per page per copy. Nothing
// of a copy's own is kept: each copy reads and decodes its source afresh.
struct CopyTools {
  Deflater deflater;
  ByteBuffer contents;
  ByteBuffer archive;
};

}  // namespace jar
