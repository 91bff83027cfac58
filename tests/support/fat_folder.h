#pragma once

// A FAT file system mounted on a folder for one test: what an SD card or a
// USB stick holds copies on, where names that differ only in letter case
// are one name. The kernel mounts the image through a loop device where it
// has FAT; otherwise fusefat does. Both need root (or the right to mount);
// a test skips with why_not() where neither works.

#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>
#include <string>

#include "support/scratch_dir.h"
#include "support/tool_run.h"

class FatFolder {
 public:
  // Makes a 16 MiB image beside the folder `at` (which it creates) and
  // mounts it there.
  explicit FatFolder(const std::filesystem::path& at) : at_(at) {
#ifdef _WIN32
    why_not_ = "no FAT image is mounted on Windows";
#else
    std::filesystem::create_directories(at_);
    if (::geteuid() != 0) {
      why_not_ = "mounting a FAT image needs root";
      return;
    }
    if (!have_program("mkfs.fat")) {
      why_not_ = "mkfs.fat is not installed (Debian's dosfstools)";
      return;
    }
    const std::string image = shell_quoted(at_.string() + ".img");
    const std::string folder = shell_quoted(at_.string());
    ToolRun made = run_tool("mkfs.fat -C " + image + " 16384");
    if (made.status != 0) {
      why_not_ = "mkfs.fat failed: " + made.output;
      return;
    }
    if (run_tool("mount -t vfat -o loop " + image + " " + folder).status == 0) {
      unmount_ = "umount " + folder;
    } else if (!have_program("fusefat")) {
      why_not_ = "the kernel mounts no FAT here and fusefat is not installed (Debian's fusefat)";
      return;
    } else if (ToolRun fuse = run_tool("fusefat -o rw+ " + image + " " + folder); fuse.status == 0) {
      unmount_ = "umount " + folder;
    } else {
      why_not_ = "neither the kernel nor fusefat mounts a FAT image here: " + fuse.output;
      return;
    }
    // The point of it: one name in two cases.
    write_file(at_ / "Case.txt", "x");
    if (!std::filesystem::exists(at_ / "CASE.TXT")) why_not_ = "the mounted folder keeps letter case apart";
    std::filesystem::remove(at_ / "Case.txt");
#endif
  }

  ~FatFolder() {
    // Lazily: a program that still holds a file lets go when it ends.
    if (!unmount_.empty()) run_tool(unmount_ + " || umount -l " + shell_quoted(at_.string()));
    std::error_code ignored;
    std::filesystem::remove(at_.string() + ".img", ignored);
  }
  FatFolder(const FatFolder&) = delete;
  FatFolder& operator=(const FatFolder&) = delete;

  bool mounted() const { return why_not_.empty(); }
  const std::string& why_not() const { return why_not_; }

 private:
  std::filesystem::path at_;
  std::string unmount_;
  std::string why_not_;
};
