// The LZSS decoding engine behind the container operations: a run decodes
// the data at an input handle through one work buffer (two thirds input,
// one third output) into an output handle or a memory area, producing and
// dropping a count of leading bytes (the skip) and stopping at an output
// limit. Owns the run record and the run's buffers (the window and the work
// buffer), which are allocated at the start of each run and released at its
// end, whatever the outcome.
//
// Results of DecodeToFile and DecodeToMemory:
//   0 or more  bytes delivered (produced minus skipped)
//   -7         a write delivered fewer bytes than asked
//   -15        the input read failed before its end, or a memory run was
//              given a size of 0 or less
//   -17        the window or the work buffer could not be allocated
#pragma once

#include <cstdint>

// The coding: a 4096-byte ring, references of 3 to 18 bytes.
constexpr unsigned kLzssWindowSize = 4096;
constexpr unsigned kLzssWindowMask = kLzssWindowSize - 1;
constexpr unsigned kLzssMaxMatch = 18;
constexpr unsigned kLzssThreshold = 2;  // a reference's length nibble counts from 3
constexpr unsigned kLzssWindowAlloc = kLzssWindowSize + kLzssMaxMatch - 1;  // 4113
// Positions below this start as spaces; it is also the first write position.
constexpr unsigned kLzssStartPosition = kLzssWindowSize - kLzssMaxMatch;  // 0xFEE
constexpr uint8_t kLzssFillByte = 0x20;
// The last 18 positions (0xFEE to 0xFFF) start as zeros: a stream that
// refers to them before writing them reads zeros, always the same.
constexpr uint8_t kLzssTailFillByte = 0x00;

// The work buffer: first 0xFE00 bytes, lowered by 0x200 while the
// allocation fails, down to 0x600 at the least.
constexpr uint32_t kWorkBufferFirstSize = 0xFE00;
constexpr uint32_t kWorkBufferStep = 0x200;
constexpr uint32_t kWorkBufferLeastSize = 0x600;

constexpr int32_t kDecodeWriteFailed = -7;
constexpr int32_t kDecodeFailed = -15;
constexpr int32_t kDecodeNoMemory = -17;

constexpr uint64_t kDecodeNoLimit = ~static_cast<uint64_t>(0);

enum DecodeTarget : int { kDecodeToFile = 0, kDecodeToMemory = 1 };

// The whole state of one run. The counts are kept in 64 bits so that a
// skip plus a size can never wrap round into "no limit".
struct DecodeRun {
    int target;  // DecodeTarget
    int input;
    int output;          // file runs
    uint8_t* dest;       // memory runs: where the next delivered byte goes
    uint32_t destRoom;   // memory runs: bytes the destination still holds
    uint64_t skip;       // leading output bytes produced but not delivered
    uint64_t limit;      // total after which the run stops, or kDecodeNoLimit
    uint64_t total;      // bytes produced so far, skipped ones included
    int error;           // a write failed
    int stop;            // end the run now
    int readFailed;      // the input read failed before its end
    uint8_t* window;     // kLzssWindowAlloc bytes, used modulo kLzssWindowSize
    unsigned windowPos;  // the next window position written
    uint8_t* work;
    uint32_t workSize;
    uint8_t* inStart;  // input part: [inStart, inStop)
    uint8_t* inStop;
    uint8_t* inPos;  // unread input: [inPos, inEnd)
    uint8_t* inEnd;
    uint8_t* outStart;  // output part: [outStart, outEnd)
    uint8_t* outEnd;
    uint8_t* outPos;
};

// Size of the output part of a work buffer of workSize bytes: a third,
// counted in whole 512-byte blocks.
uint32_t DecodeOutputPartSize(uint32_t workSize);

// Decodes from input (positioned at the compressed data) to the output
// handle, dropping the first skip bytes produced. With a limit, the run
// stops once it has produced that many bytes (skipped ones included).
[[nodiscard]] int32_t DecodeToFile(int input, int output, uint32_t skip,
                                   uint64_t limit = kDecodeNoLimit);
// Decodes into dest, which holds size bytes: stores output bytes skip to
// skip + size - 1 and stops when they are complete.
[[nodiscard]] int32_t DecodeToMemory(int input, uint8_t* dest, int32_t size, uint32_t skip);

// The decoding loop over a run whose buffers are set up. 1 when the run
// ended at the end of the input or on the stop flag, 0 on a read failure.
[[nodiscard]] int LzssDecode(DecodeRun* run);
