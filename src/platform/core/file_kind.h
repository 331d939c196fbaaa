// What a picture file is, by its first bytes: the decoder reads JPEG and PNG whatever a file is
// named, and says what any other kind that it recognises is.
#pragma once
#ifndef PICSHOW_PLATFORM_INTERNALS
#error "core headers belong to the platform layer"
#endif
#include <cstddef>
#include <string>

enum class PictureKind { Jpeg, Png, Other };

// The kind of the file whose bytes are `data`; for Other, `refusal` gets the line for a person,
// naming the kind where the bytes tell it ("is a GIF picture, which picshow does not read").
PictureKind PictureKindOf(const unsigned char* data, std::size_t size, std::string& refusal);
