/*
 * Translates parameter names into reads and writes of the module's state. A name is looked up in
 * one table, and the enumerator found there picks a case in one of four switches: a setter for
 * integers, a setter for text and arrays, and a getter for each of these two groups. Some values
 * live in the module's options, some are computed from its present state, and the localizer's name
 * and query values are kept only in the settings. A name without a case in the switch that was
 * asked is refused, with false or an empty result, even if another switch knows it.
 */
#include <utility>

#include "core/Log.h"
#include "engine/tracking/SubProcessor.h"

namespace kelm {
namespace {

// A new entry needs a row in the table below and a case in each switch that is to support it.
// Without the row its name resolves to Unknown, which the switches refuse.
enum class Param {
    Unknown = 0,
    MaxObjectsNumber,
    UseGravitySensor,
    UsePatchTracking,
    UsePlaneLocalization,
    RelocFramesNumber,
    LostFramesCount,
    DetectedSize,
    Detected,
    TrackedSize,
    Tracked,
    RecognizedByContours,
    UseTracker,
    QueryTopSize,
    LocalizerName,
    QueryTimeOut,
    TargetPosition,
};

constexpr std::string_view kMaxObjectsNumber = "maxObjectsNumber";

/// Where the parameters of the localizer are kept, for the next time that it is built.
constexpr std::string_view kLocalizerSection = "Localizer";
constexpr std::string_view kLocalizerNameKey = "name";

// Names are compared exactly, case included: "queryTopSize" is found, but "QueryTopSize" is not.
constexpr std::pair<std::string_view, Param> kParamsByName[] = {
    {kMaxObjectsNumber, Param::MaxObjectsNumber},
    {"UseGravitySensor", Param::UseGravitySensor},
    {"UsePatchTracking", Param::UsePatchTracking},
    {"UsePlaneLocalization", Param::UsePlaneLocalization},
    {"RelocFramesNumber", Param::RelocFramesNumber},
    {"LostFramesCount", Param::LostFramesCount},
    {"DetectedSize", Param::DetectedSize},
    {"Detected", Param::Detected},
    {"TrackedSize", Param::TrackedSize},
    {"Tracked", Param::Tracked},
    {"RecognizedByContours", Param::RecognizedByContours},
    {"UseTracker", Param::UseTracker},
    {"queryTopSize", Param::QueryTopSize},
    {"LocalizerName", Param::LocalizerName},
    {"queryTimeOut", Param::QueryTimeOut},
    {"TargetPosition", Param::TargetPosition},
};

Param paramNamed(std::string_view name) {
    for (const auto& [known, param] : kParamsByName) {
        if (known == name) return param;
    }
    return Param::Unknown;
}

// Keeps a stored 0 apart from a missing entry, which gives no value at all.
std::optional<int> storedInt(const Settings& settings, std::string_view key) {
    int value = 0;
    return settings.getInt(kLocalizerSection, key, value) ? std::optional(value) : std::nullopt;
}

}  // namespace

// Writes the initial limit to the settings, so that they agree with the options before
// setMaxObjectsNumber is first called.
SubProcessor::SubProcessor() {
    moduleSettings_.setInt({}, kMaxObjectsNumber, context_.options.maxObjectsNumber);
}

bool SubProcessor::setParam(std::string_view name, int value) {
    constexpr int kMinRelocFrames = 3;
    constexpr int kMaxRelocFrames = 99999;

    ModuleOptions& options = context_.options;
    // Switches are off for 0 and on for anything else, negative values included.
    const bool on = value != 0;
    switch (paramNamed(name)) {
        case Param::MaxObjectsNumber: return setMaxObjectsNumber(value);
        case Param::UseGravitySensor:
            options.useGravitySensor = false;
            context_.targets.setGravity({0.0f, 0.0f, 1.0f}, false);
            return true;
        case Param::UsePatchTracking:
            // The exchange stores the new value and yields the old one, so setting the same value
            // twice asks for one reconfiguration at most.
            if (std::exchange(options.usePatchTracking, on) != on) requestReconfigure();
            return true;
        case Param::UsePlaneLocalization: setUsePlaneLocalization(on); return true;
        case Param::RelocFramesNumber:
            // Both limits are allowed. The test also keeps a negative value from wrapping to a
            // huge count in the cast to unsigned.
            if (value < kMinRelocFrames || value > kMaxRelocFrames) return false;
            options.relocFramesNumber = static_cast<uint32_t>(value);
            return true;
        case Param::UseTracker:
            options.useTracker = on;
            // Switching the tracker off sends the module straight to localising, whatever it was
            // doing. Switching it on leaves the state alone.
            if (!on) context_.state = ModuleState::Localizing;
            return true;
        case Param::QueryTopSize:
        // The name has matched the table exactly, so it can serve as the settings key. The getter
        // reads it back under the same key.
        case Param::QueryTimeOut: return moduleSettings_.setInt(kLocalizerSection, name, value);
        default: return false;
    }
}

bool SubProcessor::setParam(std::string_view name, const ParamValue& value) {
    switch (paramNamed(name)) {
        case Param::LocalizerName:
            // A value that holds no text is refused before it is dereferenced, and leaves the
            // stored name as it was.
            return value.text() && moduleSettings_.setValue(kLocalizerSection, kLocalizerNameKey, *value.text());
        case Param::TargetPosition: {
            // The order is x and y of the top left corner, then x and y of the bottom right one.
            const std::optional<ViewRegion> region = value.floatArray<4>();
            return region && setTargetPosition(*region);
        }
        default: return false;
    }
}

// Switches come back as 1 or 0. No value means that the name cannot be read here or, for the query
// values, that nothing is stored.
std::optional<int> SubProcessor::getParam(std::string_view name) const {
    switch (paramNamed(name)) {
        case Param::MaxObjectsNumber: return context_.options.maxObjectsNumber;
        case Param::UseGravitySensor: return context_.options.useGravitySensor;
        // Tells whether a patch tracker exists, not what the option says, so the answer can differ
        // from the value last set until the parts have been rebuilt.
        case Param::UsePatchTracking: return context_.parts.patchTracker != nullptr;
        case Param::UsePlaneLocalization: return context_.options.usePlaneLocalization;
        case Param::RelocFramesNumber: return static_cast<int>(context_.options.relocFramesNumber);
        case Param::LostFramesCount: return static_cast<int>(context_.lostFrames);
        case Param::DetectedSize: return segmentLists_.segmentCount(SegmentLists::List::Detected);
        case Param::TrackedSize: return segmentLists_.segmentCount(SegmentLists::List::Tracked);
        case Param::RecognizedByContours: return context_.recognizedByContours;
        case Param::QueryTopSize:
        case Param::QueryTimeOut: return storedInt(moduleSettings_, name);
        default: return std::nullopt;
    }
}

ParamValue SubProcessor::getArrayParam(std::string_view name) const {
    switch (paramNamed(name)) {
        case Param::Detected: return segmentLists_.segments(SegmentLists::List::Detected);
        case Param::Tracked: return segmentLists_.segments(SegmentLists::List::Tracked);
        case Param::LocalizerName: {
            std::optional<std::string> text = moduleSettings_.getValue(kLocalizerSection, kLocalizerNameKey);
            // The module's own name wins. The shared settings are asked only if it has none and
            // they are present.
            if (!text && sharedSettings_) text = sharedSettings_->getValue(kLocalizerSection, kLocalizerNameKey);
            return text ? ParamValue(*text) : ParamValue();
        }
        default: return {};
    }
}

bool SubProcessor::setMaxObjectsNumber(int count) {
    // A refused count leaves both the option and the settings untouched. Setting the present count
    // again succeeds without writing to the settings.
    if (count < 1 || count > Frame::kMaxPoses) return false;
    if (std::exchange(context_.options.maxObjectsNumber, count) != count) {
        moduleSettings_.setInt({}, kMaxObjectsNumber, count);
    }
    return true;
}

void SubProcessor::setUsePlaneLocalization(bool on) {
    // The option is stored in any case, but only a change from off to on in a plane module goes on
    // to the reset below.
    const bool wasOn = std::exchange(context_.options.usePlaneLocalization, on);
    if (!on || wasOn || context_.kind != ModuleKind::Plane) return;

    KELM_LOG(Info, Core, "Capture plane is involved.");
    reset();
}

}  // namespace kelm
