// The few platform types and values the pure rules use, with the platform's
// own values, so that those rules compile without windows.h: the native build
// runs them under the sanitizers and the fuzzers.
#pragma once

#include <cstddef>
#include <cstdint>

// File attributes as the platform reports them.
using FileAttributes = std::uint32_t;
constexpr FileAttributes AttributeReadOnly = 0x1;
constexpr FileAttributes AttributeHidden = 0x2;
constexpr FileAttributes AttributeSystem = 0x4;
constexpr FileAttributes AttributeDirectory = 0x10;
constexpr FileAttributes AttributeNormal = 0x80;
// What the platform reports when the attributes cannot be read.
constexpr FileAttributes AttributesUnknown = 0xFFFFFFFF;

// Room of the platform's path buffers: 259 characters and the terminator.
constexpr std::size_t PlatformPathRoom = 260;
