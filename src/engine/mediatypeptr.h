// MediaTypePtr: the one owner of a media type that a sample carried (made by
// CreateMediaType or handed over through COM), freed with DeleteMediaType when the
// owner goes. The engine holds a type change in it from intake until the packet
// that carries it is sent or dropped.
#pragma once

#include <memory>

#include "base/mediatype.h"

struct MediaTypeDeleter {
    void operator()(AM_MEDIA_TYPE* pmt) const { DeleteMediaType(pmt); }
};

using MediaTypePtr = std::unique_ptr<AM_MEDIA_TYPE, MediaTypeDeleter>;
