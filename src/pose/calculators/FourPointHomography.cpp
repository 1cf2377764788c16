/*
 * Builds a homography from four point pairs by way of the unit square: one basis takes the model
 * points to its corners, the other takes the corners to the rays, and their product is the result.
 * The normalised variant first rescales both sets of points in place, then undoes the two maps
 * around that product.
 */
#include "pose/calculators/FourPointHomography.h"

#include <algorithm>

namespace kelm {
namespace {

float tripleProduct(const Vector3D& a, const Vector3D& b, const Vector3D& c) {
    return a.cross(b).dot(c);
}

}  // namespace

Matrix3x3 projectiveBasisFromPoints(const Vector3D& p0, const Vector3D& p1, const Vector3D& p2, const Vector3D& p3) {
    // The factors equalise x and z at p1 and y and z at p3. At p2 all three rows give the triple
    // product of p0, p1 and p2, hence the corner (1, 1).
    const float lambda = tripleProduct(p0, p1, p2) / tripleProduct(p3, p0, p2);
    const float mu = tripleProduct(p0, p1, p3) / tripleProduct(p1, p2, p3);
    const Vector3D leftSide = lambda * p3.cross(p0);
    return Matrix3x3::fromRows(leftSide, p0.cross(p1), leftSide + mu * p1.cross(p2));
}

Matrix3x3 projectiveBasisToPoints(const Vector3D& q0, const Vector3D& q1, const Vector3D& q2, const Vector3D& q3) {
    // By Cramer's rule these are the coefficients of q1 and q3 in q0, so alpha q1 + beta q3 − q0,
    // the image of (1, 1, 1), is a multiple of q2.
    const float alpha = tripleProduct(q2, q3, q0) / tripleProduct(q2, q3, q1);
    const float beta = tripleProduct(q1, q2, q0) / tripleProduct(q1, q2, q3);
    return Matrix3x3::fromColumns(alpha * q1 - q0, beta * q3 - q0, q0);
}

Matrix3x3 homographyFromFourCorrespondences(const PointCorrespondence& c0, const PointCorrespondence& c1,
                                            const PointCorrespondence& c2, const PointCorrespondence& c3) {
    return projectiveBasisToPoints(c0.ray, c1.ray, c2.ray, c3.ray) *
           projectiveBasisFromPoints(c0.model, c1.model, c2.model, c3.model);
}

Matrix3x3 normaliseFourPoints(Vector3D& p0, Vector3D& p1, Vector3D& p2, Vector3D& p3) {
    Matrix3x3 map;
    for (int axis = 0; axis < 2; ++axis) {
        const auto [low, high] = std::minmax({p0[axis], p1[axis], p2[axis], p3[axis]});
        // For a range from 2 to 6 the scale is 0.5 and the shift −2, so 2 goes to −1 and 6 to 1.
        // The shift presumes z = 1.
        map(axis, axis) = 2.0f / (high - low);
        map(axis, 2) = -(high + low) / (high - low);
    }
    for (Vector3D* point : {&p0, &p1, &p2, &p3}) *point = map * *point;
    return map;
}

Matrix3x3 normalisedHomographyFromFourCorrespondences(PointCorrespondence& c0, PointCorrespondence& c1,
                                                      PointCorrespondence& c2, PointCorrespondence& c3) {
    const Matrix3x3 modelMap = normaliseFourPoints(c0.model, c1.model, c2.model, c3.model);
    const Matrix3x3 imageMap = normaliseFourPoints(c0.ray, c1.ray, c2.ray, c3.ray);
    return imageMap.inverse() * homographyFromFourCorrespondences(c0, c1, c2, c3) * modelMap;
}

}  // namespace kelm
