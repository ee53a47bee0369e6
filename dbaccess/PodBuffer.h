#pragma once
// A growable array of plain values (numbers, bytes) on malloc/realloc: large blocks grow in
// place where the allocator can, where std::vector always allocates anew and copies.
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace vindra {

// Raw blocks for tPodBuffer, from the C heap. Memory mapped straight from the system was
// tried: every fill then paid a page fault per fresh page, which cost more than the copies
// it saved; the heap hands the pages of the previous result to the next one.
void* ResizeBlock(void* block, size_t oldBytes, size_t newBytes);
void FreeBlock(void* block, size_t bytes);

template <class T>
class tPodBuffer {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  tPodBuffer() = default;
  ~tPodBuffer() { FreeBlock(data_, capacity_ * sizeof(T)); }
  tPodBuffer(tPodBuffer&& other) noexcept { Swap(other); }
  tPodBuffer& operator=(tPodBuffer&& other) noexcept {
    tPodBuffer(std::move(other)).Swap(*this);
    return *this;
  }
  tPodBuffer(const tPodBuffer&) = delete;
  tPodBuffer& operator=(const tPodBuffer&) = delete;

  T* data() { return data_; }
  const T* data() const { return data_; }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  T& back() { return data_[size_ - 1]; }

  void push_back(T value) {
    if (size_ == capacity_) Grow(size_ + 1);
    data_[size_++] = value;
  }
  void append(const T* values, size_t count) {
    if (size_ + count > capacity_) Grow(size_ + count);
    if (count) std::memcpy(data_ + size_, values, count * sizeof(T));
    size_ += count;
  }
  // Room for `count` more values; returns where they go. Commit with `commit`.
  T* reserve_more(size_t count) {
    if (size_ + count > capacity_) Grow(size_ + count);
    return data_ + size_;
  }
  void commit(size_t count) { size_ += count; }
  void resize(size_t count) {
    if (count > capacity_) Grow(count);
    size_ = count;
  }
  void reserve(size_t count) {
    if (count > capacity_) Reallocate(count);
  }
  void shrink_to_fit() {
    if (capacity_ > size_) Reallocate(size_);
  }
  void clear_and_free() {
    FreeBlock(data_, capacity_ * sizeof(T));
    data_ = nullptr;
    size_ = capacity_ = 0;
  }

 private:
  void Grow(size_t needed) {
    size_t target = capacity_ < 16 ? 16 : capacity_ * 2;  // the spare room goes when the fill ends
    Reallocate(target < needed ? needed : target);
  }
  void Reallocate(size_t count) {
    if (count == 0) {
      clear_and_free();
      return;
    }
    data_ = static_cast<T*>(ResizeBlock(data_, capacity_ * sizeof(T), count * sizeof(T)));
    capacity_ = count;
  }
  void Swap(tPodBuffer& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

  T* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace vindra
