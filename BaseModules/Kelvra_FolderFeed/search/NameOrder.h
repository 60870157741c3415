#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace folderfeed {

// The order of the entries of a folder, as both walkers take them: the way
// the target platform's file system lists them, bytes compared with ASCII
// letters folded to upper case (so '_' sorts after the letters), a name
// before the longer names that it begins, and names equal but for letter
// case in raw byte order. Entries come sorted so that a recording replays in
// the same order on every platform. Names are narrow on POSIX and for the
// listing, wide for the walk on Windows.

template <typename CharT> CharT foldAscii(CharT c) {
    return (c >= CharT('a') && c <= CharT('z')) ? CharT(c - CharT('a') + CharT('A')) : c;
}

template <typename CharT>
bool entryNameLess(std::basic_string_view<CharT> left, std::basic_string_view<CharT> right) {
    using Unsigned = std::make_unsigned_t<CharT>;
    const std::size_t common = std::min(left.size(), right.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto a = static_cast<Unsigned>(foldAscii(left[i]));
        const auto b = static_cast<Unsigned>(foldAscii(right[i]));
        if (a != b) {
            return a < b;
        }
    }
    if (left.size() != right.size()) {
        return left.size() < right.size();
    }
    for (std::size_t i = 0; i < common; ++i) {
        const auto a = static_cast<Unsigned>(left[i]);
        const auto b = static_cast<Unsigned>(right[i]);
        if (a != b) {
            return a < b;
        }
    }
    return false;
}

inline bool entryNameLess(std::string_view left, std::string_view right) {
    return entryNameLess<char>(left, right);
}

// Sorts items in the order of entryNameLess by the name that nameOf gives
// each. Sorting is most of the cost of reading a large folder, so most
// comparisons are of one integer: the names of a recording share a long
// start ("frame_0...") and differ right after it, so each item's place is
// first told by the folded characters that follow the start that every name
// shares, packed into 64 bits, zeros past the end of a name (no name holds a
// zero, so a name sorts before the longer names that it begins). Items whose
// packed heads tie are compared in full.
template <typename Item, typename NameOf>
void sortInNameOrder(std::vector<Item>& items, NameOf nameOf) {
    using String = std::decay_t<decltype(nameOf(items.front()))>;
    using CharT = typename String::value_type;
    using Unsigned = std::make_unsigned_t<CharT>;
    constexpr int charBits = 8 * static_cast<int>(sizeof(CharT));
    constexpr std::size_t charsPerHead = 64 / charBits;
    if (items.size() < 2) {
        return;
    }
    std::vector<String> folded;
    folded.reserve(items.size());
    for (const Item& item : items) {
        String name = nameOf(item);
        for (CharT& c : name) {
            c = foldAscii(c);
        }
        folded.push_back(std::move(name));
    }
    std::size_t shared = folded.front().size();
    for (const String& name : folded) {
        const String& first = folded.front();
        const std::size_t limit = std::min(shared, name.size());
        shared = static_cast<std::size_t>(
            std::mismatch(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(limit),
                          first.begin())
                .first -
            name.begin());
    }
    struct Slot {
        std::uint64_t head = 0;
        std::size_t index = 0;
    };
    std::vector<Slot> slots(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        slots[i].index = i;
        for (std::size_t at = shared; at < shared + charsPerHead; ++at) {
            // charBits is 64 only for a 64-bit character type, which none is.
            slots[i].head = charBits < 64 ? slots[i].head << charBits : 0;
            if (at < folded[i].size()) {
                slots[i].head |= static_cast<Unsigned>(folded[i][at]);
            }
        }
    }
    std::sort(slots.begin(), slots.end(), [&](const Slot& a, const Slot& b) {
        if (a.head != b.head) {
            return a.head < b.head;
        }
        const int byFolded = folded[a.index].compare(folded[b.index]);
        if (byFolded != 0) {
            return byFolded < 0;
        }
        return nameOf(items[a.index]) < nameOf(items[b.index]);
    });
    std::vector<Item> sorted;
    sorted.reserve(items.size());
    for (const Slot& slot : slots) {
        sorted.push_back(std::move(items[slot.index]));
    }
    items.swap(sorted);
}

// Whether a name ends in suffix with ASCII letter case ignored, as the
// Windows search matches a "*suffix" pattern.
inline bool nameEndsWith(std::string_view name, std::string_view suffix) {
    if (suffix.size() > name.size()) {
        return false;
    }
    const std::size_t offset = name.size() - suffix.size();
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        if (foldAscii(name[offset + i]) != foldAscii(suffix[i])) {
            return false;
        }
    }
    return true;
}

} // namespace folderfeed
