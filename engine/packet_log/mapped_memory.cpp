/*
 * Reserves anonymous private memory in whole pages with mmap and gives it back with munmap. Moves
 * hand the mapping over and leave the source empty, so only the current holder unmaps it.
 */
#include "mapped_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <utility>

mapped_memory_t::mapped_memory_t(size_t size) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages: with 4096-byte pages, 5000 gives 8192 and 4096 stays 4096.
    const size_t rounded = (size + page - 1) / page * page;
    void* data = mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // On failure the object stays unmapped with size 0.
    if (data == MAP_FAILED) return;
    data_ = static_cast<char*>(data);
    size_ = rounded;
}

mapped_memory_t::~mapped_memory_t() {
    Release();
}

mapped_memory_t::mapped_memory_t(mapped_memory_t&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

mapped_memory_t& mapped_memory_t::operator=(mapped_memory_t&& other) noexcept {
    if (this != &other) {
        Release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void mapped_memory_t::Release() {
    if (data_) munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
}
