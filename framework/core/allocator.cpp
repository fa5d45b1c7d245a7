/*
 * Routes each memory operation to the PEL_ALLOCATOR's callbacks when one is given, and to the C
 * runtime heap when it is NULL.
 */
#include "framework/core/allocator.h"

#include <cstdlib>

void* pelAllocatorAllocate(const PEL_ALLOCATOR* allocator, size_t size) {
    if (allocator) return allocator->allocate(allocator->user, size);
    return std::malloc(size);
}

void pelAllocatorFree(const PEL_ALLOCATOR* allocator, void* block) {
    if (allocator) {
        allocator->free(allocator->user, block);
    } else {
        std::free(block);
    }
}

bool pelAllocatorResizeInPlace(const PEL_ALLOCATOR* allocator, void* block, size_t size) {
    // resizeInPlace may be NULL and is checked; the other callbacks are called without a check.
    if (allocator && allocator->resizeInPlace)
        return allocator->resizeInPlace(allocator->user, block, size) != 0;
    return false;
}

void* pelAllocatorAllocateAligned(const PEL_ALLOCATOR* allocator, size_t size, size_t alignment) {
    if (allocator) return allocator->allocateAligned(allocator->user, size, alignment);
    // aligned_alloc wants the size to be a multiple of the alignment.
    const size_t rounded = (size + alignment - 1) / alignment * alignment;
    // For example, size 100 at alignment 64 rounds to 128.
    return std::aligned_alloc(alignment, rounded);
}

void pelAllocatorFreeAligned(const PEL_ALLOCATOR* allocator, void* block) {
    if (allocator) {
        allocator->freeAligned(allocator->user, block);
    } else {
        std::free(block);
    }
}

void pelBlockFree(PEL_BLOCK* block) {
    // Returning on a NULL data pointer makes a second call on the same record do nothing.
    if (block->data == nullptr) return;
    pelAllocatorFree(block->allocator, block->data);
    block->data = nullptr;
}
