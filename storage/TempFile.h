#pragma once
// A new file beside a target file that can take the target's place in one
// step. Each platform folder implements it.
#include <cstddef>
#include <cstdint>
#include <string>

namespace ovg::files::detail {

class TempFile {
 public:
  // Creates a new, empty file in the target's folder. Throws EFCreateError.
  explicit TempFile(const std::string& target);
  // Removes the file unless Commit succeeded. Never throws.
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // Throws EFCreateError.
  void Write(const char* data, std::size_t size);
  // Forces the content to disk, closes the file and replaces the target with
  // it. Throws EFCreateError; the target is then unchanged.
  void Commit();

  const std::string& Path() const { return path_; }

 private:
  void Close() noexcept;

  std::string target_;
  std::string path_;
  std::intptr_t handle_ = -1;
  bool committed_ = false;
};

}  // namespace ovg::files::detail
