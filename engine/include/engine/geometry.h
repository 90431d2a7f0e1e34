#pragma once
// Small value types of the design space: points, sizes, rectangles, affine transforms, colours.
// Design space: origin at the bottom-left corner, y upward, in design units.

#include <cstdint>

namespace engine {

/// A point or a vector in design units.
struct Vec2 {
    float x = 0;
    float y = 0;

    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr bool operator==(const Vec2&) const = default;
};

/// A width and a height in design units (or pixels for textures).
struct Size {
    float width = 0;
    float height = 0;

    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    constexpr Size operator*(float s) const { return {width * s, height * s}; }
    constexpr Size operator/(float s) const { return {width / s, height / s}; }
    constexpr bool operator==(const Size&) const = default;
};

/// An axis-aligned rectangle: origin is its lower-left corner.
struct Rect {
    Vec2 origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr float minX() const { return origin.x; }
    constexpr float maxX() const { return origin.x + size.width; }
    constexpr float minY() const { return origin.y; }
    constexpr float maxY() const { return origin.y + size.height; }
    constexpr float midX() const { return origin.x + size.width / 2; }
    constexpr float midY() const { return origin.y + size.height / 2; }
    /// Edges included. A rectangle of zero width or height contains no point.
    bool containsPoint(Vec2 p) const;
    /// True when the two rectangles overlap or share an edge.
    bool intersectsRect(const Rect& other) const;
    constexpr bool operator==(const Rect&) const = default;
};

/// 2D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct AffineTransform {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    /// The axis-aligned box of `r` after this transform.
    Rect apply(const Rect& r) const;
    /// this ∘ other: apply `other` first, then this.
    AffineTransform concat(const AffineTransform& other) const;
    AffineTransform inverse() const;
    /// True when the transform holds a shear (its axes are not perpendicular).
    bool hasShear() const;
};

/// 8-bit RGB colour (tint). White is "no tint".
struct Color3B {
    std::uint8_t r = 255, g = 255, b = 255;
    constexpr bool operator==(const Color3B&) const = default;
    static constexpr Color3B white() { return {255, 255, 255}; }
    static constexpr Color3B black() { return {0, 0, 0}; }
};

}  // namespace engine
