#pragma once

#include <memory>
#include <string_view>

#include "core/Ref.h"
#include "engine/Parameter.h"
#include "engine/figures/FigureInterface.h"

namespace kelm {

class IFrameDB;

/// The shape of a recognised object, in the object's own coordinates.
///
/// Figures are told apart by the interfaces that they offer. Each class has the name of its own in `kName`.
class Figure {
public:
    /// The interface under which a figure offers the `Surface` that frames attribute features to.
    static constexpr std::string_view kSurfaceName = "Figure";

    virtual ~Figure() = default;

    /// Takes the shape from the reference views that `id` stands for. False, with nothing changed, if there are none
    /// to take it from, and for a figure that does not come from views.
    [[nodiscard]] virtual bool update(int /*id*/, const Ref<IFrameDB>& /*database*/) { return false; }

    [[nodiscard]] virtual std::unique_ptr<Figure> clone() const = 0;

    [[nodiscard]] virtual FigureInterface queryInterface(std::string_view name) const = 0;

    /// A property of the object; nothing for a name that the figure does not know.
    [[nodiscard]] virtual ParamValue getParam(std::string_view /*name*/) const { return {}; }

    /// Whether the figure knows the name and takes the value.
    [[nodiscard]] virtual bool setParam(std::string_view /*name*/, int /*value*/) { return false; }

    /// Whether the figure answers this name with itself.
    [[nodiscard]] bool offers(std::string_view name) const { return queryInterface(name).figure == this; }

    /// This figure if it offers the interface of the class `T`, else null.
    template <typename T>
    [[nodiscard]] const T* as() const {
        return offers(T::kName) ? dynamic_cast<const T*>(this) : nullptr;
    }
    template <typename T>
    [[nodiscard]] T* as() {
        return offers(T::kName) ? dynamic_cast<T*>(this) : nullptr;
    }

protected:
    Figure() = default;
    Figure(const Figure&) = default;
    Figure& operator=(const Figure&) = default;
};

/// A new, empty "Image", "Polyhedron" or "TruncatedCone"; null for any other name.
[[nodiscard]] std::unique_ptr<Figure> figureByName(std::string_view name);

}  // namespace kelm
