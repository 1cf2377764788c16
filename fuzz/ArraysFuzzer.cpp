// The stored forms of typed arrays, packed feature lists, vectors and matrices: a byte chooses the form, and the rest
// is its stream. What loads must be safe to read and must be saved as the bytes that it came from.

#include <sstream>

#include "FuzzInput.h"
#include "core/TypedArrayBlob.h"
#include "features/Frame.h"
#include "features/PackedFeatureList.h"
#include "math/MatrixStream.h"

namespace kelm::fuzz {
namespace {

void loadInto(TypedArrayBlob& blob, std::istringstream& in) {
    // A failed load must leave the blob empty, since `loadFeatureList` still builds a frame from
    // it.
    if (!blob.load(in)) return require(blob.byteSize() == 0, "a blob that fails to load is empty");

    const ElementIndex index = blob.elementIndex();
    for (size_t id = 0; id < index.elementsById.size(); ++id) {
        const auto array = blob.findEntry(static_cast<int>(id));
        touch(array.bytes);
        // An array without elements has no last one, so `count - 1` would not be a valid index.
        if (array.count > 0) touch(array.element(array.count - 1));
        for (uint8_t* element : index.elementsById[id]) touch(std::span(element, 1));
    }

    std::ostringstream out;
    // `str()` gives the whole stream wherever reading stopped, and the input may go on past the
    // blob, so the saved bytes need only be its beginning.
    require(blob.save(out) && in.str().starts_with(out.str()), "a blob is saved as it was loaded");
}

void loadBlob(std::istringstream& in) {
    TypedArrayBlob blob;
    loadInto(blob, in);
}

void loadFeatureList(std::istringstream& in) {
    PackedFeatureList list;
    loadInto(list, in);

    const FramePtr frame = makeRef<Frame>(list);
    for (const FeaturePoint& feature : frame->features()) {
        touch(feature.descriptorData());
    }
}

void loadVector(std::istringstream& in) {
    Vector<float> vector;
    core::readVector(in, vector);
    if (!in) return require(vector.empty(), "a vector that fails to load is empty");

    std::ostringstream out;
    core::writeVector(out, vector);
    require(in.str().starts_with(out.str()), "a vector is saved as it was loaded");
}

void loadMatrix(std::istringstream& in) {
    Matrix<float> matrix;
    core::readMatrix(in, matrix);
    if (!in) return require(matrix.empty(), "a matrix that fails to load is empty");

    std::ostringstream out;
    core::writeMatrix(out, matrix);
    // Only a matrix with elements has to match its input; an empty one passes whatever bytes it
    // came from.
    require(matrix.empty() || in.str().starts_with(out.str()), "a matrix is saved as it was loaded");
}

// The order decides which form a byte selects: byte 6 gives 6 % 4 = 2, `loadVector`. Moving an
// entry changes what existing inputs exercise.
constexpr void (*kForms[])(std::istringstream&) = {loadBlob, loadFeatureList, loadVector, loadMatrix};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    // The choosing byte is taken first, because the comparisons expect the stream to begin with
    // the stored form. An empty input draws 0, so `loadBlob` gets an empty stream.
    const auto load = input.oneOf(kForms);
    std::istringstream in(input.restAsText());
    load(in);
    return 0;
}

}  // namespace kelm::fuzz
