#pragma once
// Large buffers in huge pages. Where a page fault is dear (a virtual machine), filling tens of
// megabytes page by page costs more than the work that fills them; a huge page takes one fault
// where 512 small ones take 512.

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace vardeko {

// Asks the kernel to back the whole huge pages inside the range with huge pages when they are first
// touched. Only advice: where the system does not take it, nothing changes.
inline void advise_huge_pages(void* data, std::size_t size) {
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const auto begin = (start + kHugePage - 1) & ~(kHugePage - 1);
    const auto end = (start + size) & ~(kHugePage - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// A copy of the buffer (a string or a vector of bytes) with room for at least that many elements,
// the room asked for in huge pages before the copy touches it.
template <typename Buffer>
Buffer larger_buffer(const Buffer& from, std::size_t capacity) {
    Buffer larger;
    larger.reserve(capacity);
    advise_huge_pages(larger.data(), larger.capacity());
    larger.insert(larger.end(), from.begin(), from.end());
    return larger;
}

}  // namespace vardeko
