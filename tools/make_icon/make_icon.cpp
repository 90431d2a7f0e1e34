// Makes the desktop icons from one picture of the pack: each size is an area average of the
// source (weighted by coverage and alpha, so transparent edges leave no dark fringe), written as
// PNG. The same source gives the same bytes on every run.
//
// usage: bramble-make-icon SOURCE.png OUTPUT.png SIZE

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string_view>

namespace {

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

struct Pixel {
    double r = 0, g = 0, b = 0, a = 0;
};

// Reads RGBA pixels of an ABGR8888 surface (bytes R, G, B, A in memory).
Pixel at(const SDL_Surface& s, int x, int y) {
    const auto* row =
        static_cast<const Uint8*>(s.pixels) + static_cast<std::ptrdiff_t>(y) * s.pitch;
    const Uint8* p = row + static_cast<std::ptrdiff_t>(x) * 4;
    return {double(p[0]), double(p[1]), double(p[2]), double(p[3])};
}

// The area of [a0, a1) that overlaps [b0, b1).
double overlap(double a0, double a1, double b0, double b1) {
    return std::max(0.0, std::min(a1, b1) - std::max(a0, b0));
}

// A square `size` × `size` picture: each output pixel averages the source pixels it covers.
SurfacePtr shrink(const SDL_Surface& src, int size) {
    SurfacePtr out(SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_ABGR8888),
                   SDL_FreeSurface);
    if (!out) return out;
    const double fx = double(src.w) / size, fy = double(src.h) / size;
    for (int oy = 0; oy < size; ++oy) {
        const double y0 = oy * fy, y1 = (oy + 1) * fy;
        for (int ox = 0; ox < size; ++ox) {
            const double x0 = ox * fx, x1 = (ox + 1) * fx;
            Pixel sum;
            double area = 0;
            for (int sy = int(y0); sy < std::min(src.h, int(std::ceil(y1))); ++sy) {
                const double wy = overlap(y0, y1, sy, sy + 1);
                for (int sx = int(x0); sx < std::min(src.w, int(std::ceil(x1))); ++sx) {
                    const double w = wy * overlap(x0, x1, sx, sx + 1);
                    const Pixel p = at(src, sx, sy);
                    // Colours weighted by alpha: a transparent pixel adds no colour.
                    sum.r += p.r * p.a * w;
                    sum.g += p.g * p.a * w;
                    sum.b += p.b * p.a * w;
                    sum.a += p.a * w;
                    area += w;
                }
            }
            auto* dst = static_cast<Uint8*>(out->pixels) +
                        static_cast<std::ptrdiff_t>(oy) * out->pitch + ox * 4;
            auto byte = [](double v) { return Uint8(std::clamp(std::lround(v), 0L, 255L)); };
            if (sum.a > 0) {
                dst[0] = byte(sum.r / sum.a);
                dst[1] = byte(sum.g / sum.a);
                dst[2] = byte(sum.b / sum.a);
            } else {
                dst[0] = dst[1] = dst[2] = 0;
            }
            dst[3] = byte(area > 0 ? sum.a / area : 0);
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    int size = 0;
    if (argc == 4) {
        const std::string_view s = argv[3];
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), size);
        if (ec != std::errc() || end != s.data() + s.size()) size = 0;
    }
    if (size < 1 || size > 1024) {
        std::fputs("usage: bramble-make-icon SOURCE.png OUTPUT.png SIZE (1 to 1024)\n", stderr);
        return 2;
    }
    SurfacePtr loaded(IMG_Load(argv[1]), SDL_FreeSurface);
    if (!loaded) {
        std::fprintf(stderr, "bramble-make-icon: cannot read %s: %s\n", argv[1], IMG_GetError());
        return 1;
    }
    SurfacePtr rgba(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_ABGR8888, 0),
                    SDL_FreeSurface);
    if (!rgba || rgba->w != rgba->h || rgba->w < size) {
        std::fprintf(stderr, "bramble-make-icon: %s must be square and at least %d pixels wide\n",
                     argv[1], size);
        return 1;
    }
    SurfacePtr icon = shrink(*rgba, size);
    if (!icon || IMG_SavePNG(icon.get(), argv[2]) != 0) {
        std::fprintf(stderr, "bramble-make-icon: cannot write %s: %s\n", argv[2], SDL_GetError());
        return 1;
    }
    return 0;
}
