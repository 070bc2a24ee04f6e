// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// Memory the library owns, taken without exceptions. Every allocation can
// fail, and a failure becomes the status NoMemory at the call that asked:
// the library is built without exceptions where the C++ run-time has none
// (WebAssembly), and it throws nothing anywhere else either.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <type_traits>
#include <utility>

namespace ploxen::core {

// A fixed number of items of a plain type (zeroed, unless asked otherwise),
// freed with the block.
template <typename T>
class Block {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    Block() = default;
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    Block(Block&& other) noexcept
        : items_(std::exchange(other.items_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    Block& operator=(Block&& other) noexcept {
        std::swap(items_, other.items_);
        std::swap(size_, other.size_);
        return *this;
    }
    ~Block() { std::free(items_); }

    // Replaces the block with `count` zeroed items; false, and an empty
    // block, when the memory is not there.
    [[nodiscard]] bool allocate(size_t count) noexcept { return take(count, true); }

    // The same without zeroing, for a buffer whose items are always written
    // before they are read: zeroing a large one costs more than a small
    // stream takes to decode.
    [[nodiscard]] bool allocateUnset(size_t count) noexcept { return take(count, false); }

    T* data() noexcept { return items_; }
    const T* data() const noexcept { return items_; }
    size_t size() const noexcept { return size_; }
    T& operator[](size_t i) noexcept { return items_[i]; }
    const T& operator[](size_t i) const noexcept { return items_[i]; }
    T* begin() noexcept { return items_; }
    T* end() noexcept { return items_ + size_; }
    std::span<const T> span() const noexcept { return {items_, size_}; }

private:
    bool take(size_t count, bool zeroed) noexcept {
        std::free(items_);
        items_ = nullptr;
        size_ = 0;
        if (count > SIZE_MAX / sizeof(T)) return false;
        const size_t items = count ? count : 1;
        items_ = static_cast<T*>(zeroed ? std::calloc(items, sizeof(T)) : std::malloc(items * sizeof(T)));
        if (items_ == nullptr) return false;
        size_ = count;
        return true;
    }

    T* items_ = nullptr;
    size_t size_ = 0;
};

}  // namespace ploxen::core
