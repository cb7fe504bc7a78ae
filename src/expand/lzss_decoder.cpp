// The LZSS decoding engine: run set-up, buffered input, buffered output with
// skip and limit, and the decoding loop. A flag group is decoded at once
// where the input and the output part have room for all of it; elsewhere
// bytes go through NextInputByte and PutOutputByte, which keep to their
// bounds, refill and flush at the same points as byte by byte.
#include "expand/lzss_decoder.h"

#include <cstring>

#include "machine/dos_files.h"
#include "machine/dos_memory.h"

namespace {

// Refills the input part from the input handle. 1 when bytes arrived; 0 at
// the end of the input (a read that returns nothing) or on a failed read,
// which is remembered.
int RefillInput(DecodeRun* run) {
    unsigned room = static_cast<unsigned>(run->inStop - run->inStart);
    int got = dos::DosRead(run->input, run->inStart, room);
    if (got < 0) {
        run->readFailed = 1;
        return 0;
    }
    if (got == 0) {
        return 0;
    }
    if (static_cast<unsigned>(got) > room) {
        got = static_cast<int>(room);
    }
    run->inPos = run->inStart;
    run->inEnd = run->inStart + got;
    return 1;
}

// The next input byte, or -1 at the end of the input.
inline int NextInputByte(DecodeRun* run) {
    if (run->inPos >= run->inEnd && !RefillInput(run)) {
        return -1;
    }
    return *run->inPos++;
}

// Hands the bytes of the output part on: the limit may cut them short (and
// stops the run), bytes still inside the skip are dropped, the rest go to
// the file or the memory area. The part is empty afterwards.
void FlushOutput(DecodeRun* run) {
    uint64_t n = static_cast<uint64_t>(run->outPos - run->outStart);
    if (run->limit != kDecodeNoLimit && run->limit - run->total <= n) {
        n = run->limit - run->total;
        run->stop = 1;
    }
    if (run->total + n > run->skip) {
        uint64_t drop = run->total < run->skip ? run->skip - run->total : 0;
        const uint8_t* from = run->outStart + drop;
        uint32_t count = static_cast<uint32_t>(n - drop);
        if (run->target == kDecodeToFile) {
            // A DOS write of 0 bytes would set the file's length: never ask for one.
            if (count > 0) {
                int written = dos::DosWrite(run->output, from, count);
                if (written < 0 || static_cast<uint32_t>(written) != count) {
                    run->total = 0;
                    run->error = 1;
                    run->stop = 1;
                }
            }
        } else {
            if (count > run->destRoom) {
                count = run->destRoom;
            }
            std::memcpy(run->dest, from, count);
            run->dest += count;
            run->destRoom -= count;
        }
    }
    if (!run->error) {
        run->total += n;
    }
    run->outPos = run->outStart;
}

inline void PutOutputByte(DecodeRun* run, uint8_t value) {
    if (run->outPos >= run->outEnd) {
        FlushOutput(run);
    }
    *run->outPos++ = value;
}

inline uint8_t WindowByte(const DecodeRun* run, unsigned position) {
    return run->window[position & kLzssWindowMask];
}

inline void WindowAppend(DecodeRun* run, uint8_t value) {
    run->window[run->windowPos & kLzssWindowMask] = value;
    run->windowPos = (run->windowPos + 1) & kLzssWindowMask;
}

void ReleaseBuffers(DecodeRun* run) {
    if (run->work != nullptr) {
        dos::FarFree(run->work);
        run->work = nullptr;
    }
    if (run->window != nullptr) {
        dos::NearFree(run->window);
        run->window = nullptr;
    }
}

// The window, then the work buffer, lowered step by step while memory is
// short; the buffer is split into the output part and the input part.
int AllocateBuffers(DecodeRun* run) {
    run->window = static_cast<uint8_t*>(dos::NearAlloc(kLzssWindowAlloc));
    if (run->window == nullptr) {
        return 0;
    }
    for (uint32_t size = kWorkBufferFirstSize; size >= kWorkBufferLeastSize;
         size -= kWorkBufferStep) {
        run->work = static_cast<uint8_t*>(dos::FarAlloc(size));
        if (run->work != nullptr) {
            run->workSize = size;
            break;
        }
    }
    if (run->work == nullptr) {
        ReleaseBuffers(run);
        return 0;
    }
    uint32_t outSize = DecodeOutputPartSize(run->workSize);
    run->outStart = run->work;
    run->outEnd = run->work + outSize;
    run->outPos = run->outStart;
    run->inStart = run->work + outSize;
    run->inStop = run->work + run->workSize;
    run->inPos = run->inStop;  // the input part starts out used up
    run->inEnd = run->inStop;
    return 1;
}

void StartRun(DecodeRun* run, int target, int input, uint32_t skip) {
    std::memset(run, 0, sizeof *run);
    run->target = target;
    run->input = input;
    run->output = -1;
    run->skip = skip;
    run->limit = kDecodeNoLimit;
}

// The result of a run that has ended and released its buffers.
int32_t FinishRun(const DecodeRun* run, int decoded) {
    if (!decoded) {
        return kDecodeFailed;
    }
    if (run->error) {
        return kDecodeWriteFailed;
    }
    // A stream shorter than the skip delivered nothing: 0, never a
    // negative count that would read as a result code.
    if (run->total <= run->skip) {
        return 0;
    }
    uint64_t delivered = run->total - run->skip;
    return delivered > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(delivered);
}

}  // namespace

uint32_t DecodeOutputPartSize(uint32_t workSize) {
    return ((workSize / 512) / 3) * 512;
}

namespace {

// Room a whole flag group may need: a flag byte and eight references of
// two bytes in, eight references of 18 bytes out.
constexpr unsigned kGroupInput = 1 + 8 * 2;
constexpr unsigned kGroupOutput = 8 * kLzssMaxMatch;

// Copies length bytes (3 to 18) between areas that do not overlap, in a few
// fixed-size moves that may cover some bytes twice.
inline void CopyShort(uint8_t* to, const uint8_t* from, unsigned length) {
    if (length >= 8) {
        std::memcpy(to, from, 8);
        if (length > 16) {
            std::memcpy(to + 8, from + 8, 8);
        }
        std::memcpy(to + length - 8, from + length - 8, 8);
    } else if (length >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + length - 4, from + length - 4, 4);
    } else {
        std::memcpy(to, from, 2);
        to[length - 1] = from[length - 1];
    }
}

// Copies a reference of length bytes from window position `from` to the
// output at out (which has room for kLzssMaxMatch bytes) and to the window
// at r. A reference that neither wraps the ring nor overlaps what it
// produces is one move each way; one that overlaps repeats the distance's
// last bytes; one that wraps goes a byte at a time, each byte entering the
// window before the next is read.
inline void CopyReference(uint8_t* window, unsigned from, unsigned length, unsigned r,
                          uint8_t* out) {
    if (from + length > kLzssWindowSize || r + length > kLzssWindowSize) {
        for (unsigned k = 0; k < length; ++k) {
            uint8_t value = window[(from + k) & kLzssWindowMask];
            out[k] = value;
            window[(r + k) & kLzssWindowMask] = value;
        }
        return;
    }
    unsigned distance = (r - from) & kLzssWindowMask;
    if (distance == 0 || distance >= length) {
        // The window holds kLzssMaxMatch - 1 bytes past its ring, so reading a
        // whole maximal reference stays inside it.
        std::memcpy(out, window + from, kLzssMaxMatch);
    } else if (distance == 1) {
        std::memset(out, window[from], kLzssMaxMatch);  // a run of one byte
    } else {
        // The bytes before r, then what this reference has produced.
        for (unsigned k = 0; k < distance; ++k) {
            out[k] = window[from + k];
        }
        for (unsigned k = distance; k < length; ++k) {
            out[k] = out[k - distance];
        }
    }
    CopyShort(window + r, out, length);
}

// Decodes one whole flag group from input at in into the output at out,
// which the caller has checked have kGroupInput and kGroupOutput bytes of
// room. Advances both and the window position.
inline void DecodeGroup(uint8_t* window, unsigned* windowPos, uint8_t** in, uint8_t** out) {
    const uint8_t* ip = *in;
    uint8_t* op = *out;
    unsigned r = *windowPos;
    unsigned flags = *ip++;
    if (flags == 0xFF && r + 8 <= kLzssWindowSize) {
        // Eight literals.
        std::memcpy(op, ip, 8);
        std::memcpy(window + r, ip, 8);
        *in += 9;
        *out = op + 8;
        *windowPos = (r + 8) & kLzssWindowMask;
        return;
    }
    for (unsigned item = 0; item < 8; ++item, flags >>= 1) {
        if (flags & 1) {
            uint8_t literal = *ip++;
            *op++ = literal;
            window[r] = literal;
            r = (r + 1) & kLzssWindowMask;
            continue;
        }
        unsigned x = ip[0];
        unsigned y = ip[1];
        ip += 2;
        unsigned position = x | ((y & 0xF0) << 4);
        unsigned length = (y & 0x0F) + kLzssThreshold + 1;
        CopyReference(window, position, length, r, op);
        op += length;
        r = (r + length) & kLzssWindowMask;
    }
    *in += ip - *in;
    *out = op;
    *windowPos = r;
}

}  // namespace

int LzssDecode(DecodeRun* run) {
    std::memset(run->window, kLzssFillByte, kLzssStartPosition);
    std::memset(run->window + kLzssStartPosition, kLzssTailFillByte,
                kLzssWindowAlloc - kLzssStartPosition);
    run->windowPos = kLzssStartPosition;
    // Bit 8 and up count the flag bits still to use: a flag byte is loaded
    // as x | 0xFF00 and shifted right once per item, lowest bit first.
    unsigned flags = 0;
    for (;;) {
        // At the start of a flag group with room for all of it in the input
        // and in the output part, the group is decoded at once: no refill,
        // no flush and so no stop can fall inside it.
        if ((flags & 0x200) == 0 && run->inEnd - run->inPos >= kGroupInput &&
            run->outEnd - run->outPos >= kGroupOutput) {
            uint8_t* window = run->window;
            uint8_t* in = run->inPos;
            const uint8_t* inEnd = run->inEnd;
            uint8_t* out = run->outPos;
            uint8_t* outEnd = run->outEnd;
            unsigned r = run->windowPos;
            do {
                DecodeGroup(window, &r, &in, &out);
            } while (inEnd - in >= kGroupInput && outEnd - out >= kGroupOutput);
            run->inPos = in;
            run->outPos = out;
            run->windowPos = r;
            flags = 0;
            continue;
        }
        int x = NextInputByte(run);
        if (x < 0) {
            break;
        }
        flags >>= 1;
        if ((flags & 0x100) == 0) {
            flags = static_cast<unsigned>(x) | 0xFF00;
            x = NextInputByte(run);
            if (x < 0) {
                break;
            }
        }
        if (flags & 1) {
            uint8_t literal = static_cast<uint8_t>(x);
            PutOutputByte(run, literal);
            WindowAppend(run, literal);
            if (run->stop) {
                return 1;
            }
            continue;
        }
        int y = NextInputByte(run);
        if (y < 0) {
            break;
        }
        // The high nibble of the second byte holds bits 8 to 11 of the
        // position, its low nibble the length less 3.
        unsigned position = static_cast<unsigned>(x) | ((static_cast<unsigned>(y) & 0xF0) << 4);
        unsigned length = (static_cast<unsigned>(y) & 0x0F) + kLzssThreshold + 1;
        if (run->outEnd - run->outPos >= kLzssMaxMatch) {
            // Room for the whole reference: no flush, no stop inside it.
            CopyReference(run->window, position & kLzssWindowMask, length, run->windowPos,
                          run->outPos);
            run->outPos += length;
            run->windowPos = (run->windowPos + length) & kLzssWindowMask;
            continue;
        }
        // Each byte enters the window before the next is read, so a
        // reference may overlap the bytes it produces.
        for (unsigned k = 0; k < length; ++k) {
            uint8_t value = WindowByte(run, position + k);
            PutOutputByte(run, value);
            WindowAppend(run, value);
            if (run->stop) {
                return 1;
            }
        }
    }
    if (run->readFailed) {
        return 0;
    }
    FlushOutput(run);
    return 1;
}

int32_t DecodeToFile(int input, int output, uint32_t skip, uint64_t limit) {
    DecodeRun run;
    StartRun(&run, kDecodeToFile, input, skip);
    run.output = output;
    run.limit = limit;
    if (!AllocateBuffers(&run)) {
        return kDecodeNoMemory;
    }
    int decoded = LzssDecode(&run);
    ReleaseBuffers(&run);
    return FinishRun(&run, decoded);
}

int32_t DecodeToMemory(int input, uint8_t* dest, int32_t size, uint32_t skip) {
    if (size <= 0) {
        return kDecodeFailed;
    }
    DecodeRun run;
    StartRun(&run, kDecodeToMemory, input, skip);
    run.dest = dest;
    run.destRoom = static_cast<uint32_t>(size);
    run.limit = static_cast<uint64_t>(size) + skip;
    if (!AllocateBuffers(&run)) {
        return kDecodeNoMemory;
    }
    // An output part larger than the limit ends at the limit, so that the
    // byte after the last one wanted triggers the flush that stops the run.
    if (static_cast<uint64_t>(run.outEnd - run.outStart) > run.limit) {
        run.outEnd = run.outStart + run.limit;
    }
    int decoded = LzssDecode(&run);
    ReleaseBuffers(&run);
    return FinishRun(&run, decoded);
}
