// LANGUAGE.RA: the BBS's languages, one record per language.
#pragma once

#include <cstddef>

#include "support/byte_image.h"

namespace marq {

// A LANGUAGE.RA record (466 bytes); language n is record n - 1.
class LanguageRecord : public ByteImage<466> {
public:
    enum Offset : std::size_t {
        kName = 0,       // text, capacity 20
        kTextFile = 22,  // text, capacity 60: the language's text file
    };
};

}  // namespace marq
