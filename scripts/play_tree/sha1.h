// sha1.h -- SHA-1, the name the play tree's record gives a file's content
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace play_tree {

// The digest of the bytes added, in 40 lower-case hex digits. Where the
// processor has the SHA instructions they do the work (a few times faster,
// which a new play tree's hundred megabytes feel), unless told not to.
class Sha1
{
public:
    explicit Sha1(bool useShaInstructions = true);
    static bool shaInstructions();
    void add(const void* data, size_t size);
    // The digest of what was added; the object is spent afterwards.
    std::string hex();

private:
    void blocks(const uint8_t* bytes, size_t count);
    void block(const uint8_t* bytes);

    uint32_t state_[5];
    uint8_t pending_[64];
    size_t pendingSize_ = 0;
    uint64_t length_ = 0;
    bool fast_;
};

std::string sha1_hex(std::string_view bytes);

} // namespace play_tree
