/*
 * Tests rectangles for hits and overlaps, and maps, combines and inverts 2D affine transforms.
 * concat and inverse take a point to map as x' = a*x + c*y + tx and y' = b*x + d*y + ty. Where no
 * inverse exists, points become NaN, for which containsPoint answers false.
 */
#include "engine/geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

bool Rect::containsPoint(Vec2 p) const {
    // Written as !(width > 0) so that a NaN size is refused along with 0 and negative ones.
    if (!(size.width > 0) || !(size.height > 0)) return false;
    return p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY();
}

bool Rect::intersectsRect(const Rect& o) const {
    // An empty rectangle (a node scaled to 0) touches nothing.
    if (!(size.width > 0) || !(size.height > 0) || !(o.size.width > 0) || !(o.size.height > 0))
        return false;
    // Shared edges count as contact: with maxX 10 against minX 10, 10 < 10 is false.
    return !(maxX() < o.minX() || o.maxX() < minX() || maxY() < o.minY() || o.maxY() < minY());
}

Rect AffineTransform::apply(const Rect& r) const {
    const Vec2 p[4] = {apply(Vec2{r.minX(), r.minY()}), apply(Vec2{r.maxX(), r.minY()}),
                       apply(Vec2{r.minX(), r.maxY()}), apply(Vec2{r.maxX(), r.maxY()})};
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const Vec2& q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

// The result applies o first, then this transform: a scale of 2 with tx 1, given a shift of 3 as
// o, has tx 2 * 3 + 1 = 7.
AffineTransform AffineTransform::concat(const AffineTransform& o) const {
    AffineTransform r;
    r.a = a * o.a + c * o.b;
    r.b = b * o.a + d * o.b;
    r.c = a * o.c + c * o.d;
    r.d = b * o.c + d * o.d;
    r.tx = a * o.tx + c * o.ty + tx;
    r.ty = b * o.tx + d * o.ty + ty;
    return r;
}

AffineTransform AffineTransform::inverse() const {
    const double det = double(a) * d - double(b) * c;
    if (std::fabs(det) < 1e-12) {
        // A singular transform (a scale of 0) has no inverse: every point maps to NaN, which lies
        // in no rectangle.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        return AffineTransform{0, 0, 0, 0, nan, nan};
    }
    AffineTransform r;
    r.a = float(d / det);
    r.b = float(-b / det);
    r.c = float(-c / det);
    r.d = float(a / det);
    r.tx = float((double(c) * ty - double(d) * tx) / det);
    r.ty = float((double(b) * tx - double(a) * ty) / det);
    return r;
}

bool AffineTransform::hasShear() const {
    // The axes map to (a, b) and (c, d), whose dot product is 0 while they stay perpendicular, as
    // under rotation after scaling. With a = 1, b = 0, c = 0.5, d = 1 it is 0.5, far over the
    // tolerance of 0.000025.
    const float dot = a * c + b * d;
    return std::fabs(dot) > 1e-5f * (std::fabs(a) + std::fabs(b) + std::fabs(c) + std::fabs(d));
}

}  // namespace engine
