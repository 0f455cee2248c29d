// Counting what a program wrote: the tests read its lines back as text.
#pragma once

#include <cstddef>
#include <cstdlib>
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

//! How many of text's lines begin with start.
inline std::size_t linesStartingWith(const std::string& text, const std::string& start) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (text.compare(at, start.size(), start) == 0) ++count;
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return count;
}

//! The numbers written right after each prefix in text, added up: the counts a program's
//! lines said ("dropped 3 datagrams").
inline int countsAfter(const std::string& text, const std::string& prefix) {
    int total = 0;
    for (std::size_t at = text.find(prefix); at != std::string::npos;
         at = text.find(prefix, at + 1)) {
        total += std::atoi(text.c_str() + at + prefix.size());
    }
    return total;
}

}  // namespace textcounts
