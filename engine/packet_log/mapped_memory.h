#pragma once

#include <cstddef>

// Zeroed memory mapped straight from the system and unmapped when released, so that it goes back
// to the system at once, whatever the allocator would keep of a large block for later.
class mapped_memory_t {
  public:
    // Rounds `size` up to whole pages; IsMapped() is false when the system refused.
    explicit mapped_memory_t(size_t size);
    ~mapped_memory_t();
    mapped_memory_t(mapped_memory_t&& other) noexcept;
    mapped_memory_t& operator=(mapped_memory_t&& other) noexcept;
    mapped_memory_t(const mapped_memory_t&) = delete;
    mapped_memory_t& operator=(const mapped_memory_t&) = delete;

    bool IsMapped() const { return data_ != nullptr; }
    char* Data() const { return data_; }
    size_t Size() const { return size_; }

  private:
    void Release();

    char* data_ = nullptr;
    size_t size_ = 0;
};
