#pragma once
// Reads a fuzz input front to back in fixed-size pieces. Past the end every
// read yields zeros, so any input, however short, drives a whole run; the
// seed corpora are laid out in the order the pieces are taken.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ovg::fuzz {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool Empty() const { return pos_ >= size_; }
  std::size_t Left() const { return size_ - pos_; }

  std::uint8_t Byte() {
    return pos_ < size_ ? data_[pos_++] : std::uint8_t{0};
  }
  std::uint16_t Word() {
    const std::uint16_t low = Byte();
    return static_cast<std::uint16_t>(low | Byte() << 8);
  }
  // Copies up to count bytes; returns how many there were.
  std::size_t Bytes(std::uint8_t* destination, std::size_t count) {
    const std::size_t n = std::min(count, Left());
    if (n > 0) std::memcpy(destination, data_ + pos_, n);
    pos_ += n;
    return n;
  }
  std::string Text(std::size_t count) {
    std::string text(std::min(count, Left()), '\0');
    Bytes(reinterpret_cast<std::uint8_t*>(text.data()), text.size());
    return text;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// A broken invariant: says which and stops the run so the fuzzer keeps the
// input as a crash.
[[noreturn]] inline void Violated(const char* what) {
  std::fprintf(stderr, "invariant violated: %s\n", what);
  std::abort();
}

inline void Check(bool condition, const char* what) {
  if (!condition) Violated(what);
}

}  // namespace ovg::fuzz
