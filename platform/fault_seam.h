#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// The file operations that tests can make fail, to see what the user sees when
// a disk fills up or a folder turns read-only in the middle of a batch.
// CreateUnnamed is asked before Create when a file without a name is made:
// failed with EOPNOTSUPP, it stands for a file system that cannot make one.
enum class FaultPoint { OpenRead, Read, Create, Write, Sync, Rename, CreateUnnamed, Link };

// From the nth call of the operation on (n = 1 is the next call), every call
// fails with the OS error code until clear_faults(). Any thread may arm and
// clear; the count is shared by all threads.
void inject_fault(FaultPoint point, std::uint64_t nth, std::int32_t code);
void clear_faults();

// Asked by the platform's file functions before each system call: the code to
// fail with, when a fault is due. One atomic load while nothing is armed.
std::optional<std::int32_t> due_fault(FaultPoint point);

}  // namespace platform
