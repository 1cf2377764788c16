/*
 * Turns the name of a parameter into its id, so that callers can switch over it. A table lists the
 * pairs, and the first lookup puts them into a trie that later lookups share.
 */
#include "engine/ParamId.h"

#include <utility>

#include "core/NeverDestroyed.h"
#include "core/StringTrie.h"

namespace kelm {
namespace {

// A new parameter needs a row here besides its enumerator; without one, its name is treated as
// unknown. An id in this table must not be 0, because paramIdOf returns that for an unknown name.
// The text is what callers pass and need not match the enumerator: "3DSurfaceTriangles" could not
// be an identifier, and some names begin with a small letter. Names may begin with one another, as
// "Config" and "ConfigPath" do, so a lookup has to match the whole name. The order of the rows
// carries no meaning.
constexpr std::pair<std::string_view, ParamId> kNames[] = {
    {"kSelectedModule", ParamId::SelectedModule},
    {"ModulesCount", ParamId::ModulesCount},
    {"ActiveModule", ParamId::ActiveModule},
    {"RestartModule", ParamId::RestartModule},
    {"LostFramesCount", ParamId::LostFramesCount},
    {"DetectedSize", ParamId::DetectedSize},
    {"Detected", ParamId::Detected},
    {"TrackedSize", ParamId::TrackedSize},
    {"Tracked", ParamId::Tracked},
    {"UsePlaneLocalization", ParamId::UsePlaneLocalization},
    {"UseGravitySensor", ParamId::UseGravitySensor},
    {"RelocFramesNumber", ParamId::RelocFramesNumber},
    {"UseSmoothPose", ParamId::UseSmoothPose},
    {"CameraFOV", ParamId::CameraFOV},
    {"CalibrationMatrix", ParamId::CalibrationMatrix},
    {"ConfigPath", ParamId::ConfigPath},
    {"SelectMode", ParamId::SelectMode},
    {"UsePatchTracking", ParamId::UsePatchTracking},
    {"FocusROI", ParamId::FocusROI},
    {"SuggestedROI", ParamId::SuggestedROI},
    {"maxObjectsNumber", ParamId::MaxObjectsNumber},
    {"Config", ParamId::Config},
    {"ViewShift", ParamId::ViewShift},
    {"DetectImageBlur", ParamId::DetectImageBlur},
    {"ImageBlur", ParamId::ImageBlur},
    {"NumberOfPoints", ParamId::NumberOfPoints},
    {"NumberOfVisiblePoints", ParamId::NumberOfVisiblePoints},
    {"NumberOfInliers", ParamId::NumberOfInliers},
    {"CoordsOfPoints", ParamId::CoordsOfPoints},
    {"CoordsOfVisiblePoints", ParamId::CoordsOfVisiblePoints},
    {"CoordsOfInliers", ParamId::CoordsOfInliers},
    {"PolygonsCount", ParamId::PolygonsCount},
    {"PolygonId", ParamId::PolygonId},
    {"PolygonSize", ParamId::PolygonSize},
    {"PolygonVertices", ParamId::PolygonVertices},
    {"EraseFrame", ParamId::EraseFrame},
    {"EraseFrameByType", ParamId::EraseFrameByType},
    {"ObjectsCount", ParamId::ObjectsCount},
    {"UseTracker", ParamId::UseTracker},
    {"queryTopSize", ParamId::QueryTopSize},
    {"LocalizerName", ParamId::LocalizerName},
    {"queryTimeOut", ParamId::QueryTimeOut},
    {"useAutoselect", ParamId::UseAutoselect},
    {"useContourDetector", ParamId::UseContourDetector},
    {"lockTextContent", ParamId::LockTextContent},
    {"TargetPosition", ParamId::TargetPosition},
    {"BarcodeDetectionMode", ParamId::BarcodeDetectionMode},
    {"BarcodeText", ParamId::BarcodeText},
    {"QRVersion", ParamId::QRVersion},
    {"QRErrorCorrection", ParamId::QRErrorCorrection},
    {"BarcodeType", ParamId::BarcodeType},
    {"ModuleName", ParamId::ModuleName},
    {"ModuleIndex", ParamId::ModuleIndex},
    {"TypeId", ParamId::TypeId},
    {"Reliability", ParamId::Reliability},
    {"Pose", ParamId::Pose},
    {"Aspect", ParamId::Aspect},
    {"Annotation", ParamId::Annotation},
    {"GestureType", ParamId::GestureType},
    {"FingertipPos", ParamId::FingertipPos},
    {"GesturePos", ParamId::GesturePos},
    {"HandContour", ParamId::HandContour},
    {"HandContourLength", ParamId::HandContourLength},
    {"HandCenter", ParamId::HandCenter},
    {"PolyhedronEdgesSize", ParamId::PolyhedronEdgesSize},
    {"PolyhedronEdges", ParamId::PolyhedronEdges},
    {"3DSurfaceTrianglesCount", ParamId::SurfaceTrianglesCount},
    {"3DSurfaceTriangles", ParamId::SurfaceTriangles},
};

// The trie holds plain 64-bit numbers, so an id is cast on its way in here and cast back in
// paramIdOf.
struct Dictionary : StringTrie {
    Dictionary() {
        for (const auto& [name, id] : kNames) insert(name, static_cast<uint64_t>(id));
    }
};

}  // namespace

ParamId paramIdOf(std::string_view name) {
    // Built by the first call. The language has other threads that arrive meanwhile wait until it
    // is complete, so no call sees a half-filled dictionary.
    static const NeverDestroyed<Dictionary> dictionary;
    // An unknown name is no error here. It gives the id 0, which a switch without a case for it
    // sends to its default; Localizer::getObjectParam then asks the figure by the name itself.
    return static_cast<ParamId>(dictionary->find(name).value_or(0));
}

}  // namespace kelm
