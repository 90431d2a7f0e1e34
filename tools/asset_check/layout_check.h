#pragma once
// Checks that the pictures of a pack leave every control of every screen in sight and in reach,
// from scene dumps of the game (the tour's "dump" lines write one per screen).

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace asset_check {

/// Every layout problem in the scene dumps (*.json) of `dumps`, with the pictures of `assets`,
/// one line each naming the dump and the pictures concerned. Pictures count by what they show
/// (their pixels at least half opaque), placed where the dump puts them. A problem is:
/// - a control (a button, tile, piece or answer) covered by a picture drawn over it;
/// - two controls whose touch areas (their whole boxes, as touches are tested) overlap;
/// - a picture cut by the window's edge (balloons, which fly in and out, excepted);
/// - a label's plate (the run of colour under its centre in the picture beneath) reaching the
///   window's edge;
/// - the lock badge of a locked mode over the mode's label;
/// - an element that belongs on a centre line more than 2 px off it.
/// With a `pack` code, each picture is taken from `assets`/lang/`pack` first, as the game playing
/// in that language finds it.
std::vector<std::string> checkLayout(const std::filesystem::path& dumps,
                                     const std::filesystem::path& assets,
                                     const std::string& pack = "");

/// Runs the layout check and prints every problem to `out`, then a summary line naming each
/// dump checked. Returns 0 when there is no problem, 1 otherwise.
int runLayoutCheck(const std::filesystem::path& dumps, const std::filesystem::path& assets,
                   std::ostream& out, const std::string& pack = "");

}  // namespace asset_check
