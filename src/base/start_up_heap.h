#pragma once
// The heap of the launcher's process, set up first thing in main.
//
// Start-up writes some 50 MiB of fresh memory within a few hundred
// milliseconds: the decoded pictures, the driver's texture copies (under
// Mesa's software renderer a texture is ordinary process memory), the font
// atlas. Each 4 KiB page of it first costs a page fault, which on a virtual
// machine is dear; in 2 MiB pieces the same memory costs a fault per 512
// pages.

#include <cstddef>

namespace orvane {

// How far ahead of its need the heap is grown at once, and backed by huge
// pages where the system offers them on request: room for start-up.
inline constexpr std::size_t kStartUpHeap = std::size_t{96} << 20;

// Keeps freed big buffers in one heap for the next one (the pictures the
// decoder thread frees serve the main thread's uploads), grows the heap by
// `room` at once and asks for that room to be backed by transparent huge
// pages. Only address space is taken: pages are still given on first touch.
// Returns whether the huge pages were granted (false where the kernel has
// them switched off, or its policy cannot be changed per region).
bool prepare_start_up_heap(std::size_t room = kStartUpHeap);

}  // namespace orvane
