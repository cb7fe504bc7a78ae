// The authoring side of the installer's LZSS coding: an encoder with a
// hash-chain match finder and one step of lazy matching. Header-only, so
// that the tool, the tests and the benchmark share this one encoder.
//
// The encoder models the decoder's window: 4,096 positions used as a ring,
// positions 0 to 4,077 holding spaces at the start, the first byte written
// at 4,078. Positions 4,078 to 4,095 hold nothing a stream may rely on until
// the stream has written them (expanders fill them differently), so no
// reference ever reads them before that. References cover 3 to 18 bytes at
// a distance of 1 to 4,095 bytes back, so a run of spaces at the start of a
// file is served by the initial window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cvpack {

constexpr unsigned kEncWindow = 4096;
constexpr unsigned kEncWindowMask = kEncWindow - 1;
constexpr unsigned kEncMaxMatch = 18;
constexpr unsigned kEncMinMatch = 3;
constexpr unsigned kEncStart = kEncWindow - kEncMaxMatch;  // 0xFEE
constexpr unsigned kEncMaxDistance = kEncWindow - 1;
constexpr unsigned kEncHashBits = 15;
constexpr unsigned kEncDefaultChain = 256;

// Stateless apart from the buffers of one call.
class LzssEncoder {
  public:
    explicit LzssEncoder(unsigned maxChain = kEncDefaultChain) : maxChain_(maxChain) {}

    std::vector<uint8_t> Encode(const uint8_t* data, size_t size) {
        // history = the initial window in the order the ring is overwritten
        // (the 18 unwritten positions 0xFEE..0xFFF, then 4,078 spaces at
        // 0..0xFED), then the data: history index x lives at ring position
        // (0xFEE + x) & 0xFFF.
        history_.assign(kEncWindow, 0);
        for (unsigned i = kEncMaxMatch; i < kEncWindow; ++i) {
            history_[i] = 0x20;
        }
        history_.insert(history_.end(), data, data + size);
        end_ = history_.size();
        head_.assign(size_t{1} << kEncHashBits, -1);
        prev_.assign(kEncWindow, -1);
        out_.clear();
        out_.reserve(size + size / 8 + 16);
        itemsInGroup_ = 8;

        // The unwritten positions are never match sources: only the spaces
        // of the start window are. A match starting in the spaces runs on
        // into the data, never back into the unwritten positions.
        for (size_t x = kEncMaxMatch; x < kEncWindow; ++x) {
            Insert(x);
        }
        size_t c = kEncWindow;
        unsigned length = 0;
        size_t from = 0;
        if (c < end_) {
            FindMatch(c, &length, &from);
        }
        while (c < end_) {
            if (length >= kEncMinMatch) {
                Insert(c);
                if (length < kEncMaxMatch && c + 1 < end_) {
                    unsigned nextLength = 0;
                    size_t nextFrom = 0;
                    FindMatch(c + 1, &nextLength, &nextFrom);
                    if (nextLength > length) {
                        EmitLiteral(history_[c]);
                        ++c;
                        length = nextLength;
                        from = nextFrom;
                        continue;
                    }
                }
                EmitReference(from, length);
                for (unsigned k = 1; k < length; ++k) {
                    Insert(c + k);
                }
                c += length;
            } else {
                Insert(c);
                EmitLiteral(history_[c]);
                ++c;
            }
            length = 0;
            if (c < end_) {
                FindMatch(c, &length, &from);
            }
        }
        std::vector<uint8_t> result;
        result.swap(out_);
        history_.clear();
        history_.shrink_to_fit();
        return result;
    }

  private:
    size_t Hash(size_t x) const {
        uint32_t v = static_cast<uint32_t>(history_[x]) << 16 |
                     static_cast<uint32_t>(history_[x + 1]) << 8 | history_[x + 2];
        return (v * 2654435761u) >> (32 - kEncHashBits);
    }

    void Insert(size_t x) {
        if (x + 2 >= end_) {
            return;
        }
        size_t h = Hash(x);
        prev_[x & kEncWindowMask] = head_[h];
        head_[h] = static_cast<int64_t>(x);
    }

    void FindMatch(size_t c, unsigned* length, size_t* from) const {
        *length = 0;
        size_t remaining = end_ - c;
        unsigned maxLength =
            remaining < kEncMaxMatch ? static_cast<unsigned>(remaining) : kEncMaxMatch;
        if (maxLength < kEncMinMatch) {
            return;
        }
        size_t lowest = c > kEncMaxDistance ? c - kEncMaxDistance : 0;
        int64_t candidate = head_[Hash(c)];
        unsigned best = 0;
        for (unsigned chain = maxChain_; chain > 0 && candidate >= static_cast<int64_t>(lowest);
             --chain) {
            size_t s = static_cast<size_t>(candidate);
            if (s >= c) {
                break;
            }
            if (history_[s + best] == history_[c + best]) {
                unsigned k = 0;
                while (k < maxLength && history_[s + k] == history_[c + k]) {
                    ++k;
                }
                if (k > best) {
                    best = k;
                    *from = s;
                    if (k == maxLength) {
                        break;
                    }
                }
            }
            int64_t next = prev_[s & kEncWindowMask];
            if (next >= candidate) {
                break;  // a slot already reused by a newer position
            }
            candidate = next;
        }
        if (best >= kEncMinMatch) {
            *length = best;
        }
    }

    void StartItem(bool literal) {
        if (itemsInGroup_ == 8) {
            flagAt_ = out_.size();
            out_.push_back(0);
            itemsInGroup_ = 0;
        }
        if (literal) {
            out_[flagAt_] = static_cast<uint8_t>(out_[flagAt_] | (1u << itemsInGroup_));
        }
        ++itemsInGroup_;
    }

    void EmitLiteral(uint8_t value) {
        StartItem(true);
        out_.push_back(value);
    }

    // The reference names the ring position of the first byte; the high
    // nibble of the second byte holds bits 8 to 11 of the position.
    void EmitReference(size_t from, unsigned length) {
        StartItem(false);
        unsigned position = static_cast<unsigned>((kEncStart + from) & kEncWindowMask);
        out_.push_back(static_cast<uint8_t>(position & 0xFF));
        out_.push_back(static_cast<uint8_t>(((position >> 4) & 0xF0) | (length - kEncMinMatch)));
    }

    unsigned maxChain_;
    std::vector<uint8_t> history_;
    size_t end_ = 0;
    std::vector<int64_t> head_;
    std::vector<int64_t> prev_;
    std::vector<uint8_t> out_;
    size_t flagAt_ = 0;
    unsigned itemsInGroup_ = 8;
};

inline std::vector<uint8_t> LzssEncode(const uint8_t* data, size_t size) {
    return LzssEncoder().Encode(data, size);
}

}  // namespace cvpack
