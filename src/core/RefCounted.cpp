#include "core/RefCounted.h"

#include "core/ScratchPool.h"

namespace kelm {

RefCounted::~RefCounted() {
    core::scratchRelease(this);
}

void RefCounted::dropReference() const {
    if (core::atomicDecrement(references_) == 1) delete this;
}

}  // namespace kelm
