#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/Parameter.h"
#include "image/Image.h"

namespace kelm {

class TargetSet;

/// One way of finding and following objects, as the engine drives it: by named parameters, and a frame at a time.
class IModule {
public:
    IModule(const IModule&) = delete;
    IModule& operator=(const IModule&) = delete;
    virtual ~IModule() = default;

    /// False, with nothing changed, for a name that cannot be set or a value that is refused.
    [[nodiscard]] virtual bool setParam(std::string_view name, int value) = 0;

    /// Nothing for a name that cannot be read as an integer.
    [[nodiscard]] virtual std::optional<int> getParam(std::string_view name) const = 0;

    /// A text or a list of floats; nothing for a name that cannot be read as one.
    [[nodiscard]] virtual ParamValue getArrayParam(std::string_view name) const = 0;

    /// Works on a camera image, which is not empty, at `time` in the engine's milliseconds. Updates the module's own
    /// targets among `engineTargets`, and appends those that it finds anew.
    virtual void process(const ImagePtr& image, uint32_t time, TargetSet& engineTargets) = 0;

protected:
    IModule() = default;
};

}  // namespace kelm
