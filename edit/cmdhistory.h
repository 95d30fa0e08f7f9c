#pragma once
// CCmdHistory: the ring of the most recent key and command codes of the
// running editor. A code's top four bits give its class: a key is the mode
// in bits 16-23 (0 insert, 1 vi command, 2 overwrite, 3 command line, 253
// directory view, 254 outline bar) and one UTF-16 unit in bits 0-15; a
// command is 0x20000000 plus its id; a window message 0x30000000 plus the
// message number. The ring has 256 slots and keeps the newest 255 codes.

#include <array>
#include <cstdint>
#include <vector>

class CCmdHistory {
public:
    static constexpr uint32_t kCommandCode = 0x20000000;
    static constexpr uint32_t kDirectoryViewMode = 253;
    static constexpr uint32_t kOutlineBarMode = 254;
    static constexpr uint32_t keyCode(uint32_t mode, char16_t ch) { return (mode << 16) | ch; }

    // While false nothing enters the ring.
    bool enabled = true;
    int count = 0;
    int oldest = 0;  // the slot of the oldest code
    int next = 0;    // the slot the next code goes to
    std::array<uint32_t, 256> codes{};

    void record(uint32_t code);
    // Up to n codes, newest first.
    void copyRecent(std::vector<uint32_t> &out, int n) const;
};
