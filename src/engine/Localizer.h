#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "engine/Parameter.h"
#include "math/geometry/Matrix4x4.h"

namespace kelm {

struct LocalizerImpl;

/// A target that a frame has reported.
struct LocalizerResult {
    /// Its place among the engine's targets, which `Localizer::getObjectParam` takes.
    int index = 0;
    /// Which object it is.
    int id = 0;
    float confidence = 0.0f;
    /// From the object, whose face is the plane z = 1, to the camera.
    Matrix4x4 pose;
};

/// The way into the engine: it is set up by named parameters, given a frame at a time, and asked what it has found.
///
///     Localizer localizer;
///     if (localizer.setParam("Config", text) != ParamStatus::Ok) ...
///     if (localizer.setParam("SelectMode", "Barcode") != ParamStatus::Ok) ...
///     if (!localizer.setFrameSize(640, 480)) ...
///     if (!localizer.process(luminance)) ...
///     for (const LocalizerResult& result : localizer.results()) {
///         show(localizer.getObjectParam(result.index, "BarcodeText").text(), result.pose);
///     }
///
/// A name that the localizer does not answer itself goes to the selected module; see `SubProcessor`. While none is
/// selected, a setter goes to every active module. A value of the wrong type is refused. One thread at a time uses it.
class Localizer {
public:
    static constexpr int kMaxResults = 10;

    /// What `captureFrame` returns in place of an id.
    static constexpr int kCaptureFailed = -1;
    static constexpr int kCaptureRefused = -2;
    static constexpr int kViewUnusable = -4;
    static constexpr int kViewAlreadyKnown = -5;

    /// Without configuration, modules or frame size.
    Localizer();
    ~Localizer();

    /// From 7 × 7 to 2560 × 1920. False, with the old size kept, for any other.
    [[nodiscard]] bool setFrameSize(uint32_t width, uint32_t height);

    /// Copies the first width × height bytes into `frameBuffer` and calls `runFrame`. Nothing, with the results kept,
    /// if there are fewer or no frame size is set.
    [[nodiscard]] std::optional<int> process(std::span<const uint8_t> luminance);

    /// Starts a frame, and returns the luminance plane to fill; empty without a frame size. It lasts until the next
    /// frame is started or the size changes.
    [[nodiscard]] std::span<uint8_t> frameBuffer();

    /// Runs the active modules on the frame that was last started, and returns the milliseconds that they took.
    /// Nothing, and no results, without such a frame.
    [[nodiscard]] std::optional<int> runFrame();

    /// The first `kMaxResults` targets that the last frame reported.
    [[nodiscard]] std::span<const LocalizerResult> results() const;

    /// Texts:
    /// - "Config", "ConfigPath": the configuration, or its file. Modules that exist keep what they were built from. The
    ///   motion predictor comes from the file at once, but from a text only when the next one is given.
    /// - "BarcodeDetectionMode": "linear", "QR" or "all", for a barcode module that is yet to be built.
    /// - "SelectMode": makes the module of that name the only active one and selects it, building it if need be.
    /// - "kSelectedModule": only selects it, or none for an empty text. "RestartModule" also restarts it.
    /// - "LocalizerName": rebuilds the selected module with another localizing map.
    ///
    /// Floats:
    /// - "CameraFOV": the horizontal field of view in degrees. "CalibrationMatrix": nine, row by row.
    /// - "FocusROI": left, top, right and bottom in frame widths from the centre. `Failed` if no module takes it.
    /// - "DetectImageBlur": the sharpness, from 0 to 1, that a frame needs for motion to be measured from it.
    [[nodiscard]] ParamStatus setParam(std::string_view name, const ParamValue& value);

    /// - "SelectMode", "kSelectedModule", "RestartModule": as above, for an existing module by its index.
    /// - "ActiveModule": switches the selected module, or else all, on or off.
    /// - "BarcodeDetectionMode": 1 for linear codes, 2 for QR, anything else for all.
    /// - "UseSmoothPose": the gain of the motion model for new targets in per cent, or 0 for none.
    /// - "maxObjectsNumber", "queryTopSize", "queryTimeOut", "useAutoselect": set, and rebuild the modules concerned.
    /// - "EraseFrame", "EraseFrameByType": forget the views of an object, by a target's index or by its id.
    /// - "lockTextContent": goes to the figures of the tracked targets.
    [[nodiscard]] ParamStatus setIntParam(std::string_view name, int value);

    /// "kSelectedModule" and "LocalizerName" as texts; "FocusROI", "SuggestedROI" and "ImageBlur"; "CameraFOV", which
    /// gives the focal length in frame widths and not the angle; and "ViewShift", how far the last frame has moved in
    /// frame widths, which is `Failed` if that is not known. `value` changes only with `Ok`.
    [[nodiscard]] ParamStatus getParam(std::string_view name, ParamValue& value) const;

    /// "kSelectedModule" (-1 for none), "ActiveModule", "ModulesCount" and "ObjectsCount". Nothing if nobody answers.
    [[nodiscard]] std::optional<int> getIntParam(std::string_view name) const;

    /// A property of the tracked target at `index`. Its figure answers first, as with "BarcodeText". Then come
    /// "ModuleName", "ModuleIndex", "TypeId", "Reliability", "Pose", the "Aspect" of a picture, the "PolyhedronEdges"
    /// and "3DSurfaceTriangles" of a polyhedron with their counts, and last the figure's interface of that name.
    /// Nothing without such a target or property.
    [[nodiscard]] ParamValue getObjectParam(int index, std::string_view name);

    /// Activates and selects a module, or deactivates and deselects it. `name` is its name, its index in digits, or
    /// empty for the selected one. A name that no module has is built from the configuration, in which the section
    /// "DefaultMode" may give the "name" that "DefaultMode" stands for.
    [[nodiscard]] ParamStatus selectMode(std::string_view name, bool activate);

    /// Stores a grey picture as a reference view of the selected module, and returns its id. Refused unless that
    /// module is active and there are width × height pixels.
    [[nodiscard]] int captureFrame(uint32_t width, uint32_t height, std::span<const uint8_t> pixels);

    /// Has the selected module store the next frame as a reference view.
    [[nodiscard]] ParamStatus requestCapture();

    /// Poses are reported as pre · pose · post, both being the identity at first. A `post` that is given is followed by
    /// a step of 1 along z, so that it places things on the plane z = 0. One that is left out stays as it is.
    void setTransforms(const std::optional<Matrix4x4>& pre, const std::optional<Matrix4x4>& post);

    /// Sets "UseGravitySensor" in every module, active or not.
    void setUseGravitySensor(bool use);

private:
    std::unique_ptr<LocalizerImpl> impl_;
};

}  // namespace kelm
