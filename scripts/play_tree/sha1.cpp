// sha1.cpp -- SHA-1 (FIPS 180-4), one 64-byte block at a time
#include "scripts/play_tree/sha1.h"

#include <algorithm>
#include <cstring>
#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace play_tree {

namespace {

uint32_t rotl(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

#if defined(__x86_64__)

// The blocks with the SHA instructions: each group of four rounds takes the
// E made from A of four rounds before and the group's four words, the words
// of groups 4 and on made from the four groups before them.
__attribute__((target("sha,sse4.1,ssse3"))) void sha_blocks(uint32_t* state, const uint8_t* bytes, size_t count)
{
    // Each 16 bytes as four big-endian words, the first in the top lane.
    const __m128i order = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    // Loads A to D and reverses their lane order with the 0x1B shuffle, so that A sits in the top
    // lane where the four-round instruction takes it.
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
    // E goes in the top lane, with the other lanes zero, so that adding it to the first four words
    // adds it to the first word only.
    __m128i e0 = _mm_set_epi32(int(state[4]), 0, 0, 0);
    for (; count > 0; --count, bytes += 64)
    {
        // The rounds work on copies; these are added back after the block's 80 rounds, as the
        // portable path adds into state_.
        const __m128i abcdBefore = abcd, eBefore = e0;
        __m128i msg[4];
        for (int i = 0; i < 4; ++i)
            msg[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * i)), order);
        __m128i e = _mm_add_epi32(e0, msg[0]);
        // Twenty groups of four rounds make the block's 80 rounds.
        for (int g = 0; g < 20; ++g)
        {
            // From group 4 on, each group's words are made in place in the slot of the group four
            // before, whose words are no longer needed.
            if (g >= 4)
            {
                msg[g % 4] = _mm_sha1msg2_epu32(
                    _mm_xor_si128(_mm_sha1msg1_epu32(msg[g % 4], msg[(g + 1) % 4]), msg[(g + 2) % 4]),
                    msg[(g + 3) % 4]);
                e = _mm_sha1nexte_epu32(e, msg[g % 4]);
            }
            else if (g > 0)
            {
                // Groups 1 to 3 use the words as loaded.
                e = _mm_sha1nexte_epu32(e, msg[g]);
            }
            const __m128i before = abcd;
            // The round function's selector must be a compile-time constant, so the switch spells
            // out each value: groups 0 to 4 use 0, 5 to 9 use 1, 10 to 14 use 2 and 15 to 19 use
            // 3.
            switch (g / 5)
            {
            case 0: abcd = _mm_sha1rnds4_epu32(abcd, e, 0); break;
            case 1: abcd = _mm_sha1rnds4_epu32(abcd, e, 1); break;
            case 2: abcd = _mm_sha1rnds4_epu32(abcd, e, 2); break;
            default: abcd = _mm_sha1rnds4_epu32(abcd, e, 3); break;
            }
            // This group's A, taken before its four rounds, is what the next group's E is made
            // from.
            e = before;
        }
        // The last group's saved A yields the final E, to which the block's starting E is added.
        e0 = _mm_sha1nexte_epu32(e, eBefore);
        abcd = _mm_add_epi32(abcd, abcdBefore);
    }
    // Reversed back so that state_ holds A to D in order, as the portable path keeps them.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
    state[4] = uint32_t(_mm_extract_epi32(e0, 3));
}

bool cpu_has_sha()
{
    unsigned a, b, c, d;
    // Leaf 1 must report both SSE4.1 and SSSE3 before leaf 7 is asked about the SHA instructions.
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & (1u << 19)) || !(c & (1u << 9)))
        return false; // SSE4.1, SSSE3
    return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & (1u << 29));
}

#endif

} // namespace

Sha1::Sha1(bool useShaInstructions)
    : state_{0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u},
      fast_(useShaInstructions && shaInstructions())
{}

bool Sha1::shaInstructions()
{
#if defined(__x86_64__)
    // The processor is queried once, by the first caller; later calls reuse the answer.
    static const bool has = cpu_has_sha();
    return has;
#else
    return false;
#endif
}

// The 80 rounds in four runs of twenty, each with its own function, over a
// schedule of sixteen words that each round renews.
#define SHA1_ROUND(f, k)                                                                                               \
    {                                                                                                                  \
        const uint32_t t = rotl(a, 5) + (f) + e + (k) + w[i & 15];                                                     \
        e = d;                                                                                                         \
        d = c;                                                                                                         \
        c = rotl(b, 30);                                                                                               \
        b = a;                                                                                                         \
        a = t;                                                                                                         \
    }

void Sha1::blocks(const uint8_t* bytes, size_t count)
{
#if defined(__x86_64__)
    if (fast_)
    {
        sha_blocks(state_, bytes, count);
        return;
    }
#endif
    for (; count > 0; --count, bytes += 64)
        block(bytes);
}

void Sha1::block(const uint8_t* bytes)
{
    // A ring of sixteen words: round i reads w[i & 15], which next(i) has just overwritten with
    // word i of the schedule.
    uint32_t w[16];
    for (int i = 0; i < 16; ++i)
        w[i] = uint32_t(bytes[4 * i]) << 24 | uint32_t(bytes[4 * i + 1]) << 16 | uint32_t(bytes[4 * i + 2]) << 8 |
               uint32_t(bytes[4 * i + 3]);
    const auto next = [&w](int i) {
        // Before the write, w[i & 15] still holds word i - 16, so this computes word i from words
        // i-3, i-8, i-14 and i-16.
        w[i & 15] = rotl(w[(i - 3) & 15] ^ w[(i - 8) & 15] ^ w[(i - 14) & 15] ^ w[i & 15], 1);
    };
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3], e = state_[4];
    int i = 0;
    for (; i < 16; ++i)
        SHA1_ROUND(d ^ (b & (c ^ d)), 0x5A827999u)
    for (; i < 20; ++i)
    {
        next(i);
        SHA1_ROUND(d ^ (b & (c ^ d)), 0x5A827999u)
    }
    for (; i < 40; ++i)
    {
        next(i);
        SHA1_ROUND(b ^ c ^ d, 0x6ED9EBA1u)
    }
    for (; i < 60; ++i)
    {
        next(i);
        SHA1_ROUND((b & c) | (d & (b | c)), 0x8F1BBCDCu)
    }
    for (; i < 80; ++i)
    {
        next(i);
        SHA1_ROUND(b ^ c ^ d, 0xCA62C1D6u)
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
    state_[4] += e;
}

#undef SHA1_ROUND

void Sha1::add(const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Counted before any buffering, since hex() takes the message's bit length from this.
    length_ += size;
    if (pendingSize_ > 0)
    {
        // A partial block is filled first; with 60 bytes pending and 10 added, 4 complete a block
        // and the other 6 are held.
        const size_t take = std::min(size, sizeof pending_ - pendingSize_);
        std::memcpy(pending_ + pendingSize_, bytes, take);
        pendingSize_ += take;
        bytes += take;
        size -= take;
        if (pendingSize_ < sizeof pending_)
            return;
        blocks(pending_, 1);
        pendingSize_ = 0;
    }
    const size_t whole = size / sizeof pending_;
    blocks(bytes, whole);
    bytes += whole * sizeof pending_;
    size -= whole * sizeof pending_;
    std::memcpy(pending_, bytes, size);
    pendingSize_ = size;
}

std::string Sha1::hex()
{
    // Taken before the padding below, whose add() calls also grow length_.
    const uint64_t bits = length_ * 8;
    const uint8_t one = 0x80;
    add(&one, 1);
    const uint8_t zero = 0;
    // Pads until the 8-byte length ends a block; after 3 bytes, the 0x80 makes 4 and 52 zeros make
    // 56.
    while (pendingSize_ != 56)
        add(&zero, 1);
    uint8_t tail[8];
    // The bit length, most significant byte first.
    for (int i = 0; i < 8; ++i)
        tail[i] = uint8_t(bits >> (56 - 8 * i));
    add(tail, sizeof tail);
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    // Each of the five words gives eight digits, top nibble first: 40 digits in all.
    for (uint32_t word : state_)
        for (int shift = 28; shift >= 0; shift -= 4)
            out += kDigits[(word >> shift) & 15];
    return out;
}

std::string sha1_hex(std::string_view bytes)
{
    Sha1 sha;
    sha.add(bytes.data(), bytes.size());
    return sha.hex();
}

} // namespace play_tree
