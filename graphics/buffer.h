// Storage for large buffers that are filled right after they are made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace blocklab::graphics {

// The allocator of pixel storage and file buffers: blocks aligned to 64 bytes (a cache line, so
// that rows whose size is a multiple of 64 bytes start on a line), and values left uninitialised
// when a vector grows without a value given, for buffers that are written in full anyway.
template <class T>
struct BufferAllocator {
  using value_type = T;
  static constexpr std::align_val_t kAlignment{64};

  BufferAllocator() = default;
  template <class U>
  BufferAllocator(const BufferAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), kAlignment)); }
  void deallocate(T* p, std::size_t) noexcept { ::operator delete(p, kAlignment); }
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;  // default-initialised: no zero fill
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <class U>
  bool operator==(const BufferAllocator<U>&) const noexcept {
    return true;
  }
};

// A file's bytes, read into a buffer that is not zero-filled first.
using FileBuffer = std::vector<std::uint8_t, BufferAllocator<std::uint8_t>>;

}  // namespace blocklab::graphics
