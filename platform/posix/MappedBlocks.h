#pragma once
// A file's bytes as a block of memory, mapped from the file rather than read
// into fresh memory, for the POSIX reading layer (see MapFileBlock).

#include <cstddef>

namespace platform {

// The `bytes` bytes of the regular file open for reading on `fd`, mapped in
// place as a block that GrowBlock() and FreeBlock() take; `capacity` is set
// to the block's capacity. The block holds the bytes the file had when it
// was mapped for as long as it lives: the file is leased, and when another
// process opens it for writing or truncates it, the block's bytes are first
// copied into memory of its own at the same place (the other process waits
// meanwhile) and the file let go. Given a block, the file descriptor
// belongs to it and is closed with it.
//
// nullptr, and `fd` left as it was, where that cannot be done: a small
// file, a file system on which a lease is not sure to hold (only local
// ones are mapped), a file of another owner, a file someone has open for
// writing, or pages that cannot be read in. The file is then read as usual.
void* MapFileBlock(int fd, std::size_t bytes, std::size_t& capacity);

}  // namespace platform
