// One buffer for every IPC body the main thread reads. It only grows, and it is never cleared,
// so a stream of large calls costs no allocation and no zero-filling after the first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace shell::detail {

class ReceiveBuffer {
 public:
  // Room for at least `more` further bytes after the `used` ones already read.
  std::span<std::uint8_t> room(std::size_t used, std::size_t more) {
    if (capacity_ - used < more) {
      std::size_t grown = capacity_ == 0 ? more : capacity_;
      while (grown - used < more) grown *= 2;
      auto bigger = std::make_unique_for_overwrite<std::uint8_t[]>(grown);
      if (used > 0) std::copy(data_.get(), data_.get() + used, bigger.get());
      data_ = std::move(bigger);
      capacity_ = grown;
    }
    return {data_.get() + used, capacity_ - used};
  }
  std::span<const std::uint8_t> view(std::size_t used) const { return {data_.get(), used}; }

 private:
  std::unique_ptr<std::uint8_t[]> data_;
  std::size_t capacity_ = 0;
};

}  // namespace shell::detail
