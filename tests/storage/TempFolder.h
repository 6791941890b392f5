/*
 * Gives a test its own real folder under the temporary directory, or under a given base, and
 * deletes the folder with everything in it when the object is destroyed. The name joins the
 * running test's name, the steady clock's count and a process-wide counter. Free helpers write,
 * read, age and write-protect files inside such a folder.
 */
#pragma once
// A real folder for one test, removed with everything in it afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ovg::testing {

class TempFolder {
 public:
  TempFolder() : TempFolder(std::filesystem::temp_directory_path()) {}
  explicit TempFolder(const std::filesystem::path& base) {
    // Shared by every TempFolder in the process, so two folders made within one clock tick still
    // get different names.
    static std::atomic<int> counter{0};
    // Null when no test is running; the name then starts with "test".
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(info ? info->name() : "test") + "_" +
                             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "_" +
                             std::to_string(counter++);
    path_ = base / (std::string("ovg_storage_") + name);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    // Every call takes the error_code overload, so the destructor never throws; a folder that
    // cannot be removed is left behind without a report.
    std::error_code error;
    // Read-only files would keep the folder alive on Windows.
    for (auto& entry : std::filesystem::recursive_directory_iterator(path_, error)) {
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, error);
    }
    std::filesystem::remove_all(path_, error);
  }
  // Not copyable, so only one object ever removes the folder.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // Only joins the name to the folder; no file is created.
  std::string File(const std::string& name) const { return (path_ / name).string(); }

  // Names of everything directly in the folder, sorted.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    // Uses the throwing iterator, so a folder that has vanished makes the call throw rather than
    // return an empty list.
    for (auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path path_;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // An ASSERT in a void helper ends only this helper; the calling test goes on unless it checks
  // HasFatalFailure.
  ASSERT_TRUE(out.good()) << path;
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Empty when the file cannot be opened, the same as for an empty file.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Moves the file's modification time, as another program's write would.
inline void ShiftModificationTime(const std::string& path, std::chrono::seconds by) {
  const auto time = std::filesystem::last_write_time(path);
  // Adds by to the current time; a negative shift makes the file look older.
  std::filesystem::last_write_time(path, time + by);
}

inline void MakeReadOnly(const std::string& path) {
  // Takes write permission from owner, group and others alike; the read and execute bits stay as
  // they were.
  std::filesystem::permissions(path,
                               std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                   std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
}

}  // namespace ovg::testing
