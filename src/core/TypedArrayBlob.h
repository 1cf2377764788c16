#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <vector>

namespace kelm {

/// One of the arrays that a `TypedArrayBlob` is built with.
struct ArrayDescriptor {
    uint8_t id = 0;
    uint32_t elementSize = 0;
    uint32_t count = 0;
};

/// A view of one array of a blob. Elements are not aligned: move their fields by byte copy.
template <typename Byte>
struct TypedArray {
    std::span<Byte> bytes;
    uint32_t elementSize = 0;
    uint32_t count = 0;

    /// False for the view of an array that does not exist.
    explicit operator bool() const { return bytes.data() != nullptr; }

    [[nodiscard]] std::span<Byte> element(size_t index) const {
        return bytes.subspan(index * elementSize, elementSize);
    }
};

/// The addresses of a blob's elements.
struct ElementIndex {
    /// A slot for each id up to the highest in use. Arrays that share an id follow each other in its slot.
    std::vector<std::vector<uint8_t*>> elementsById;

    /// For the owner's use; -1 stands for none.
    int32_t tag = -1;
};

/// Arrays of fixed-size elements, each tagged with a one-byte id, in one buffer that is stored as a whole.
///
/// The buffer starts with an index of one 16-byte entry for each array,
///
///     u8 id, three zero bytes, u32 element size, u32 element count, u32 offset of the payload in the buffer
///
/// and the payloads follow without padding. The stored form is the u32 entry count, the u32 byte size and the buffer.
/// Views and addresses are valid until the content is replaced.
class TypedArrayBlob {
public:
    TypedArrayBlob() = default;
    explicit TypedArrayBlob(std::span<const ArrayDescriptor> descriptors) { layOut(descriptors); }
    virtual ~TypedArrayBlob() = default;

    TypedArrayBlob(const TypedArrayBlob&) = default;
    TypedArrayBlob& operator=(const TypedArrayBlob&) = default;
    TypedArrayBlob(TypedArrayBlob&&) = default;
    TypedArrayBlob& operator=(TypedArrayBlob&&) = default;

    /// Replaces the content with zero-filled arrays, leaving out those without elements. The blob stays empty when
    /// its size would not fit 32 bits.
    void build(std::span<const ArrayDescriptor> descriptors);

    virtual void clear();

    [[nodiscard]] virtual bool save(std::ostream& stream) const;

    /// Fails, and leaves the blob empty, when the stream ends early, the index does not fit the buffer or two payloads
    /// share a byte. So a loaded blob has no more elements of a nonzero size than bytes.
    [[nodiscard]] virtual bool load(std::istream& stream);

    /// The first array with this id; an empty view when there is none.
    [[nodiscard]] TypedArray<uint8_t> findEntry(int id);
    [[nodiscard]] TypedArray<const uint8_t> findEntry(int id) const;

    /// Elements of size 0 have no address and are not listed.
    [[nodiscard]] ElementIndex elementIndex();

    [[nodiscard]] uint32_t entryCount() const { return buffer_.empty() ? 0 : entryCount_; }
    [[nodiscard]] uint32_t byteSize() const { return static_cast<uint32_t>(buffer_.size()); }

private:
    void layOut(std::span<const ArrayDescriptor> descriptors);

    std::vector<uint8_t> buffer_;
    uint32_t entryCount_ = 0;  // Means nothing while the buffer is empty, as it is after a move.
};

}  // namespace kelm
