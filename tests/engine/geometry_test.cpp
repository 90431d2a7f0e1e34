/*
 * Pins the edge rules of Rect and the algebra of AffineTransform: which points and rectangles
 * count as touching, that an inverse undoes its transform, and in which order concat applies its
 * operands.
 */
#include "engine/geometry.h"

#include <gtest/gtest.h>

#include <cmath>

using engine::AffineTransform;
using engine::Rect;
using engine::Vec2;

TEST(Rect, ContainsPointIncludesEdgesAndEmptyContainsNothing) {
    // Spans x from 10 to 40 and y from 20 to 60, so {40, 60} is the far corner and x = 40.01 is
    // just outside.
    const Rect r{10, 20, 30, 40};
    struct Case {
        Vec2 p;
        bool inside;
    } cases[] = {{{10, 20}, true},     {{40, 60}, true},      {{25, 40}, true},
                 {{9.99f, 30}, false}, {{40.01f, 30}, false}, {{20, 60.01f}, false}};
    for (const auto& c : cases) EXPECT_EQ(r.containsPoint(c.p), c.inside) << c.p.x << "," << c.p.y;
    // The point lies on the zero-width line itself, so inclusive edges alone would accept it;
    // emptiness has to be tested as well.
    EXPECT_FALSE((Rect{10, 20, 0, 40}).containsPoint({10, 30}));
    EXPECT_FALSE((Rect{10, 20, 30, 0}).containsPoint({20, 20}));
}

TEST(Rect, IntersectsCountsSharedEdgesButNotEmptyRects) {
    const Rect r{0, 0, 10, 10};
    EXPECT_TRUE(r.intersectsRect({10, 0, 5, 5}));   // shared vertical edge
    EXPECT_TRUE(r.intersectsRect({10, 10, 5, 5}));  // shared corner
    EXPECT_TRUE(r.intersectsRect({2, 2, 1, 1}));    // inside
    EXPECT_FALSE(r.intersectsRect({10.5f, 0, 5, 5}));
    EXPECT_FALSE(r.intersectsRect({5, 5, 0, 0}));  // a node scaled to 0 touches nothing
}

TEST(AffineTransform, InverseUndoesAndSingularMapsNowhere) {
    AffineTransform t{2, 0.5f, -1, 3, 7, -4};
    const Vec2 p{3, 5};
    const Vec2 back = t.inverse().apply(t.apply(p));
    EXPECT_NEAR(back.x, p.x, 1e-4);
    EXPECT_NEAR(back.y, p.y, 1e-4);

    // The determinant is 0 * 1 - 0 * 0 = 0, so there is no inverse. NaN coordinates fail every
    // ordered comparison, which is why even the huge rectangle below does not contain the result.
    const AffineTransform flat{0, 0, 0, 1, 5, 5};
    const Vec2 q = flat.inverse().apply({1, 1});
    EXPECT_TRUE(std::isnan(q.x));
    EXPECT_FALSE((Rect{-1e9f, -1e9f, 2e9f, 2e9f}).containsPoint(q));
}

TEST(AffineTransform, ConcatAppliesRightOperandFirst) {
    const AffineTransform scale{2, 0, 0, 2, 0, 0};
    const AffineTransform move{1, 0, 0, 1, 10, 0};
    // {1, 1} scales to {2, 2} and moves to {12, 2}; the other order would give {11, 1} and then
    // {22, 2}.
    const Vec2 p = move.concat(scale).apply({1, 1});  // scale, then move
    EXPECT_FLOAT_EQ(p.x, 12);
    EXPECT_FLOAT_EQ(p.y, 2);
    EXPECT_FALSE(scale.hasShear());
    EXPECT_TRUE((AffineTransform{1, 0, 1, 1, 0, 0}).hasShear());
}
