#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// The file operations that a test can make fail, to see what the user sees
// when a disk fills up or a folder turns read-only in the middle of a batch.
// CreateUnnamed is asked before Create when a file without a name is made:
// failed with EOPNOTSUPP, it stands for a file system that cannot make one.
enum class FaultPoint { OpenRead, Read, Create, Write, Sync, Rename, CreateUnnamed, Link, SyncFolder };

// What a test puts in front of those operations, as leveldb's tests wrap its
// Env: asked before each, it gives the OS error code the operation fails with,
// or nothing to let it run. The programs never install one; the faulty seam
// lives with the tests.
class FaultSeam {
 public:
  virtual std::optional<std::int32_t> due(FaultPoint point) = 0;

 protected:
  ~FaultSeam() = default;
};

// Puts the seam in front of the file operations of every thread; nullptr takes
// it away. The seam must outlive every call that may still be asking it.
void install_fault_seam(FaultSeam* seam);

// Asked by the platform's file functions before each system call: the code to
// fail with, when the installed seam says so. One atomic load while none is.
std::optional<std::int32_t> due_fault(FaultPoint point);

}  // namespace platform
