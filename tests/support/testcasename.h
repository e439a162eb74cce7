// Table cases of the input tests print as their name in test listings.
#pragma once

#include <ostream>

#define TM_PRINT_CASE_AS_NAME(Case) \
    inline void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
