#pragma once
// A read-only byte stream with a position, as the update reads the carried
// images: size, position, and reads that may come up short at the end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace ovg {

class ReadOnlyStream {
 public:
  virtual ~ReadOnlyStream() = default;
  virtual std::int64_t Size() const = 0;
  virtual std::int64_t Position() const = 0;
  // Positions outside 0..Size() are clamped to that range.
  virtual void SetPosition(std::int64_t position) = 0;
  // Copies up to count bytes from the current position and advances it;
  // returns how many bytes were copied (fewer at the end, 0 past it).
  virtual std::size_t Read(void* destination, std::size_t count) = 0;
};

// A stream over bytes that live as long as the stream (embedded arrays, a
// locked executable resource, a test's buffer).
class MemoryReadStream final : public ReadOnlyStream {
 public:
  explicit MemoryReadStream(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::int64_t Size() const override { return static_cast<std::int64_t>(bytes_.size()); }
  std::int64_t Position() const override { return position_; }
  void SetPosition(std::int64_t position) override {
    if (position < 0) position = 0;
    if (position > Size()) position = Size();
    position_ = position;
  }
  std::size_t Read(void* destination, std::size_t count) override {
    const auto left = static_cast<std::size_t>(Size() - position_);
    const std::size_t n = count < left ? count : left;
    if (n > 0) std::memcpy(destination, bytes_.data() + position_, n);
    position_ += static_cast<std::int64_t>(n);
    return n;
  }
  std::span<const std::uint8_t> Bytes() const { return bytes_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::int64_t position_ = 0;
};

}  // namespace ovg
