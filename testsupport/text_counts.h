// Counting what a program wrote: the tests read its lines back as text.
#pragma once

#include <cstddef>
#include <string>

namespace textcounts {

//! How many times part occurs in text, overlapping ones included.
inline std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

}  // namespace textcounts
