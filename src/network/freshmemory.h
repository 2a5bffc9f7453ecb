#pragma once
// Opening a large network writes megabytes of memory never touched before.
// On some machines every first touch of a page is a costly fault; backing a
// large buffer in one call before it is written is much cheaper.

#include <cstddef>

namespace network {

// Backs the whole pages inside [p, p + bytes) at once; nothing for small
// ranges or where the system cannot.
void BackFreshMemory(void *p, size_t bytes);

// Asks for the whole huge pages inside [p, p + size) as such: fewer faults
// still, where the system gives them.
void AskHugePages(char *p, size_t size);

}  // namespace network
