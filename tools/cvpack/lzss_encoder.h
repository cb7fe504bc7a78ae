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
//
// It streams: the input comes in pieces from a source and the coded bytes
// go out in pieces to a sink, and it keeps only its window, a stretch of
// input ahead of it and its match structures (about 1.5 MB whatever the
// input's size). Its choices depend only on the bytes, never on how the
// source cuts them, so the coding is the same as over the whole input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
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
// The input held ahead of the window, and the coded bytes held before they
// go to the sink.
constexpr size_t kEncInputPiece = size_t{1} << 20;
constexpr size_t kEncOutputPiece = size_t{64} << 10;
// Bytes the coder may look at past the position it codes (a lazy match one
// further on, and the hash of its last byte): while the source has more,
// this many are always loaded, so the end of the input matters only where
// it is.
constexpr size_t kEncLookahead = 2 * kEncMaxMatch + 4;

// Where the input comes from: Read fills up to size bytes and returns how
// many (0 at the end, -1 on a failure).
class EncoderSource {
  public:
    virtual ~EncoderSource() = default;
    virtual long Read(uint8_t* to, size_t size) = 0;
};

// Where the coded bytes go: false on a failure, which ends the coding.
class EncoderSink {
  public:
    virtual ~EncoderSink() = default;
    virtual bool Write(const uint8_t* data, size_t size) = 0;
};

// The state of one coding lives in the object; one object may code many
// inputs one after another.
class LzssEncoder {
  public:
    explicit LzssEncoder(unsigned maxChain = kEncDefaultChain) : maxChain_(maxChain) {}

    // Codes everything source gives into sink. *inputBytes is the input's
    // length. False when the source or the sink failed. sizeHint, when the
    // input is known to be short, keeps the buffer no larger than it needs.
    bool Encode(EncoderSource* source, EncoderSink* sink, uint64_t* inputBytes,
                size_t sizeHint = kEncInputPiece) {
        source_ = source;
        sink_ = sink;
        failed_ = false;
        atEnd_ = false;
        // history = the initial window in the order the ring is overwritten
        // (the 18 unwritten positions 0xFEE..0xFFF, then 4,078 spaces at
        // 0..0xFED), then the data: history index x lives at ring position
        // (0xFEE + x) & 0xFFF. The buffer holds indices [base_, end_).
        size_t piece = sizeHint < kEncInputPiece ? sizeHint : kEncInputPiece;
        piece = piece < 4 * kEncLookahead ? 4 * kEncLookahead : piece;
        if (capacity_ != kEncWindow + piece) {
            capacity_ = kEncWindow + piece;
            buffer_.reset(new uint8_t[capacity_]);  // not cleared: only loaded bytes are read
        }
        std::memset(buffer_.get(), 0, kEncMaxMatch);
        std::memset(buffer_.get() + kEncMaxMatch, 0x20, kEncWindow - kEncMaxMatch);
        base_ = 0;
        end_ = kEncWindow;
        out_.clear();
        out_.reserve(kEncOutputPiece + 64);
        itemsInGroup_ = 8;
        Fill(kEncWindow);
        // The match structures as the start window leaves them, the same for
        // every input: made once, copied for each.
        const StartState& start = StartOf();
        if (!head_) {
            head_.reset(new int64_t[kEncHashSize]);
            prev_.reset(new int64_t[kEncWindow]);
        }
        std::memcpy(head_.get(), start.head.get(), kEncHashSize * sizeof(int64_t));
        std::memcpy(prev_.get(), start.prev.get(), kEncWindow * sizeof(int64_t));
        Insert(kEncWindow - 2);  // these two run into the data
        Insert(kEncWindow - 1);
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
                        EmitLiteral(At(c));
                        ++c;
                        length = nextLength;
                        from = nextFrom;
                        Fill(c);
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
                EmitLiteral(At(c));
                ++c;
            }
            Fill(c);
            length = 0;
            if (c < end_) {
                FindMatch(c, &length, &from);
            }
        }
        if (!failed_ && !out_.empty() && !sink_->Write(out_.data(), out_.size())) {
            failed_ = true;
        }
        out_.clear();
        *inputBytes = failed_ ? 0 : end_ - kEncWindow;
        return !failed_;
    }

    // Codes a whole input held in memory.
    std::vector<uint8_t> Encode(const uint8_t* data, size_t size) {
        struct Memory : EncoderSource {
            const uint8_t* at;
            size_t left;
            long Read(uint8_t* to, size_t n) override {
                n = n < left ? n : left;
                if (n > 0) {
                    std::memcpy(to, at, n);
                }
                at += n;
                left -= n;
                return static_cast<long>(n);
            }
        } source;
        source.at = data;
        source.left = size;
        struct Collect : EncoderSink {
            std::vector<uint8_t> bytes;
            bool Write(const uint8_t* from, size_t n) override {
                bytes.insert(bytes.end(), from, from + n);
                return true;
            }
        } sink;
        sink.bytes.reserve(size + size / 8 + 16);
        uint64_t ignored = 0;
        // Memory neither fails to give nor to take.
        (void)Encode(&source, &sink, &ignored, size + 1);
        return std::move(sink.bytes);
    }

  private:
    static constexpr size_t kEncHashSize = size_t{1} << kEncHashBits;

    struct StartState {
        std::unique_ptr<int64_t[]> head;
        std::unique_ptr<int64_t[]> prev;
    };

    // The unwritten positions are never match sources: only the spaces of
    // the start window are. A match starting in the spaces runs on into the
    // data, never back into the unwritten positions.
    static const StartState& StartOf() {
        static const StartState state = [] {
            StartState made;
            made.head.reset(new int64_t[kEncHashSize]);
            made.prev.reset(new int64_t[kEncWindow]);
            std::memset(made.head.get(), 0xFF, kEncHashSize * sizeof(int64_t));  // all -1: none
            std::memset(made.prev.get(), 0xFF, kEncWindow * sizeof(int64_t));
            // The hash of a position in the spaces is that of three spaces,
            // except for the last two, which run into the data and are
            // inserted for each input.
            const uint32_t v = 0x202020u;
            const size_t h = (v * 2654435761u) >> (32 - kEncHashBits);
            for (size_t x = kEncMaxMatch; x + 2 < kEncWindow; ++x) {
                made.prev[x & kEncWindowMask] = made.head[h];
                made.head[h] = static_cast<int64_t>(x);
            }
            return made;
        }();
        return state;
    }

    uint8_t At(size_t x) const { return buffer_[x - base_]; }

    // Keeps at least kEncLookahead bytes loaded past c while the source has
    // more: the window before c is kept, older bytes make room.
    void Fill(size_t c) {
        if (__builtin_expect(!atEnd_ && end_ - c < kEncLookahead, 0)) {
            Refill(c);
        }
    }

    void Refill(size_t c) {
        size_t keep = c - kEncWindow;  // the oldest index a match may still read
        if (keep > base_) {
            size_t drop = keep - base_;
            std::memmove(buffer_.get(), buffer_.get() + drop, end_ - keep);
            base_ = keep;
        }
        while (!atEnd_ && end_ - c < kEncLookahead) {
            size_t room = capacity_ - (end_ - base_);
            long got = source_->Read(buffer_.get() + (end_ - base_), room);
            if (got < 0) {
                failed_ = true;
                atEnd_ = true;
            } else if (got == 0) {
                atEnd_ = true;
            } else {
                end_ += static_cast<size_t>(got);
            }
        }
    }

    size_t Hash(size_t x) const {
        const uint8_t* p = buffer_.get() + (x - base_);
        uint32_t v = static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
        return (v * 2654435761u) >> (32 - kEncHashBits);
    }

    void Insert(size_t x) {
        if (x + 2 >= end_) {
            return;
        }
        size_t h = Hash(x);
        int64_t* head = head_.get();
        prev_.get()[x & kEncWindowMask] = head[h];
        head[h] = static_cast<int64_t>(x);
    }

    void FindMatch(size_t c, unsigned* length, size_t* from) const {
        *length = 0;
        size_t remaining = end_ - c;
        unsigned maxLength =
            remaining < kEncMaxMatch ? static_cast<unsigned>(remaining) : kEncMaxMatch;
        if (maxLength < kEncMinMatch) {
            return;
        }
        const uint8_t* history = buffer_.get();
        const int64_t* prev = prev_.get();
        const uint8_t* current = history + (c - base_);
        size_t lowest = c > kEncMaxDistance ? c - kEncMaxDistance : 0;
        int64_t candidate = head_[Hash(c)];
        unsigned best = 0;
        for (unsigned chain = maxChain_; chain > 0 && candidate >= static_cast<int64_t>(lowest);
             --chain) {
            size_t s = static_cast<size_t>(candidate);
            if (s >= c) {
                break;
            }
            const uint8_t* source = history + (s - base_);
            if (source[best] == current[best]) {
                unsigned k = 0;
                while (k < maxLength && source[k] == current[k]) {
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
            int64_t next = prev[s & kEncWindowMask];
            if (next >= candidate) {
                break;  // a slot already reused by a newer position
            }
            candidate = next;
        }
        if (best >= kEncMinMatch) {
            *length = best;
        }
    }

    // The coded bytes before the current flag group are final: they go to
    // the sink once enough of them have gathered.
    void StartItem(bool literal) {
        if (itemsInGroup_ == 8) {
            if (out_.size() >= kEncOutputPiece) {
                if (!failed_ && !sink_->Write(out_.data(), out_.size())) {
                    // The coding ends here: nothing is loaded any more, so
                    // the loop stops after this item.
                    failed_ = true;
                    atEnd_ = true;
                    end_ = 0;
                }
                out_.clear();
            }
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
    EncoderSource* source_ = nullptr;
    EncoderSink* sink_ = nullptr;
    bool failed_ = false;
    bool atEnd_ = false;
    std::unique_ptr<uint8_t[]> buffer_;
    size_t capacity_ = 0;
    size_t base_ = 0;  // the history index of buffer_[0]
    size_t end_ = 0;   // one past the last history index loaded
    std::unique_ptr<int64_t[]> head_;
    std::unique_ptr<int64_t[]> prev_;
    std::vector<uint8_t> out_;
    size_t flagAt_ = 0;
    unsigned itemsInGroup_ = 8;
};

inline std::vector<uint8_t> LzssEncode(const uint8_t* data, size_t size) {
    return LzssEncoder().Encode(data, size);
}

}  // namespace cvpack
