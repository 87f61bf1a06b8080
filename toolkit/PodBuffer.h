#pragma once
// A growable array of trivially copyable values, in blocks the platform
// reserves (large ones grow without a copy where the system allows it).

#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

#include "platform/Memory.h"

template <typename T>
class TPodBuffer {
  static_assert(std::is_trivially_copyable_v<T>, "TPodBuffer holds plain values only");

 public:
  TPodBuffer() = default;
  TPodBuffer(const TPodBuffer&) = delete;
  TPodBuffer& operator=(const TPodBuffer&) = delete;
  TPodBuffer(TPodBuffer&& other) noexcept { swap(other); }
  TPodBuffer& operator=(TPodBuffer&& other) noexcept {
    if (this != &other) {
      release();
      swap(other);
    }
    return *this;
  }
  void swap(TPodBuffer& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }
  ~TPodBuffer() { platform::FreeBlock(data_, capacity_ * sizeof(T)); }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::size_t capacity() const { return capacity_; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }

  void reserve(std::size_t capacity) {
    if (capacity <= capacity_) return;
    const std::size_t bytes = platform::BlockCapacity(capacity * sizeof(T));
    data_ = static_cast<T*>(
        platform::GrowBlock(data_, size_ * sizeof(T), capacity_ * sizeof(T), bytes));
    capacity_ = bytes / sizeof(T);
  }
  // Room for `count` more values, growing by half again when full.
  T* grow_by(std::size_t count) {
    if (size_ + count > capacity_) {
      std::size_t capacity = capacity_ + capacity_ / 2;
      if (capacity < size_ + count) capacity = size_ + count;
      if (capacity < 64) capacity = 64;
      reserve(capacity);
    }
    T* slot = data_ + size_;
    size_ += count;
    return slot;
  }
  void push_back(const T& value) { *grow_by(1) = value; }
  void append(const T* values, std::size_t count) {
    if (count == 0) return;
    std::memcpy(grow_by(count), values, count * sizeof(T));
  }
  // `count` values, new ones uninitialised.
  void resize(std::size_t count) {
    if (count > size_) {
      grow_by(count - size_);
    } else {
      size_ = count;
    }
  }
  // `count` copies of `value`.
  void assign(std::size_t count, const T& value) {
    clear();
    T* values = grow_by(count);
    for (std::size_t i = 0; i < count; ++i) values[i] = value;
  }
  // Empties the buffer and keeps its memory.
  void clear() { size_ = 0; }
  // Empties the buffer and gives its memory back.
  void release() {
    platform::FreeBlock(data_, capacity_ * sizeof(T));
    data_ = nullptr;
    size_ = capacity_ = 0;
  }

 private:
  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};
