// Any bytes as a key script and as terminal input: parsing never fails
// badly, and decoding always makes progress within the bytes it was given.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "frontends/key_map.h"
#include "frontends/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<key_script::Item> items;
    std::string error;
    key_script::ParseKeyScript(std::string(reinterpret_cast<const char*>(data), size), &items,
                               &error);
    size_t at = 0;
    while (at < size) {
        key_map::TerminalKey key{};
        size_t used = key_map::DecodeTerminalKey(data + at, size - at, false, &key);
        if (used == 0) {
            used = key_map::DecodeTerminalKey(data + at, size - at, true, &key);
        }
        if (used == 0 || used > size - at) {
            __builtin_trap();
        }
        at += used;
    }
    return 0;
}
