#pragma once
// A growable array of plain values (numbers, bytes) on malloc/realloc. Large blocks grow in
// place where the allocator can (on Linux by remapping pages rather than copying them), which
// matters when a column reaches tens of megabytes; std::vector always copies.
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace vindra {

template <class T>
class tPodBuffer {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  tPodBuffer() = default;
  ~tPodBuffer() { std::free(data_); }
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
    std::free(data_);
    data_ = nullptr;
    size_ = capacity_ = 0;
  }

 private:
  void Grow(size_t needed) {
    size_t target = capacity_ < 16 ? 16 : capacity_ + capacity_ / 2;
    Reallocate(target < needed ? needed : target);
  }
  void Reallocate(size_t count) {
    if (count == 0) {
      clear_and_free();
      return;
    }
    void* block = std::realloc(data_, count * sizeof(T));
    if (!block) throw std::bad_alloc();
    data_ = static_cast<T*>(block);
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
