#include "image/io/BMPHeader.h"

#include "core/BinaryStream.h"

namespace kelm {
namespace {

constexpr uint16_t kSignature = 'B' | 'M' << 8;

}  // namespace

std::optional<BMPHeader> BMPHeader::read(std::istream& in) {
    BinaryReader reader(in);
    BMPHeader header;
    const auto signature = reader.read<uint16_t>();
    reader.skip(8);  // The file size and two reserved fields.
    header.dataOffset = reader.read<uint32_t>();
    header.infoHeaderBytes = reader.read<uint32_t>();
    header.width = reader.read<int32_t>();
    header.height = reader.read<int32_t>();
    header.planes = reader.read<uint16_t>();
    header.bitsPerPixel = reader.read<uint16_t>();
    header.compression = reader.read<uint32_t>();
    reader.skip(12);  // The image size and two resolutions.
    header.colorsUsed = reader.read<uint32_t>();
    reader.skip(4);  // Important colours.
    if (!reader.ok() || signature != kSignature) return std::nullopt;
    return header;
}

void BMPHeader::write(std::ostream& out) const {
    BinaryWriter writer(out);
    writer.write<uint16_t>(kSignature);
    writer.write<uint32_t>(static_cast<uint32_t>(fileSize()));
    writer.write<uint32_t>(0);  // Reserved.
    writer.write<uint32_t>(dataOffset);
    writer.write<uint32_t>(infoHeaderBytes);
    writer.write<int32_t>(width);
    writer.write<int32_t>(height);
    writer.write<uint16_t>(planes);
    writer.write<uint16_t>(bitsPerPixel);
    writer.write<uint32_t>(compression);
    writer.write<uint32_t>(0);  // The image size, implied for uncompressed rows.
    writer.write<uint32_t>(0);  // Horizontal resolution.
    writer.write<uint32_t>(0);  // Vertical resolution.
    writer.write<uint32_t>(colorsUsed);
    writer.write<uint32_t>(0);  // Important colours: all.
}

}  // namespace kelm
