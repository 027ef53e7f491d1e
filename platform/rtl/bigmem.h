// Memory that is filled at once in large amounts (stream contents, XML trees), taken in blocks of
// 2 MiB aligned so that the system may back each with one huge page: filling a block then costs
// one page fault instead of 512. Internal to the platform libraries.
#pragma once
#include <cstddef>

namespace rtl_detail {

constexpr std::size_t kBigBlock = std::size_t(2) << 20;

// n bytes rounded up to whole blocks; nullptr when there is no memory.
void* bigAllocate(std::size_t n);
void bigFree(void* p);

// Memory for pugixml: its pages come in slots of shared blocks (a block is given back once all its
// slots are free), requests of a block or more get blocks of their own, others come from malloc.
void* xmlAllocate(std::size_t n);
void xmlFree(void* p);

}  // namespace rtl_detail
