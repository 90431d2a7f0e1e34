#pragma once
// Checks an asset folder against every file the game names.

#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace asset_check {

/// What is known of an MP3 file after walking its frames.
struct Mp3Info {
    bool ok = false;          // at least a few whole frames, chained up to the end of the data
    std::string problem;      // why not, when !ok
    std::size_t frames = 0;   // audio frames found
    double seconds = 0;       // their total play time
    std::size_t samples = 0;  // their samples per channel, the tag frame's included
    int sampleRate = 0;       // of the first frame
    /// Samples before the first sample of the sound itself that a gapless decoder leaves out:
    /// the Xing/Info tag frame's own, and with a LAME tag the encoder's delay and the 529 of
    /// the decoder. 0 without a tag frame.
    std::size_t gaplessSkip = 0;
};

/// Walks the MPEG audio frames of an MP3 file's bytes (after an optional ID3v2 tag).
Mp3Info walkMp3Frames(const std::vector<unsigned char>& bytes);

/// Every problem found in `dir`, one line each, each naming the file concerned. Empty when the
/// folder holds a complete, consistent pack.
std::vector<std::string> checkAssets(const std::filesystem::path& dir);

/// Runs the check and prints the result to `out`: every problem, then a summary line.
/// Returns the process exit code: 0 when there is no problem, 1 otherwise.
int runAssetCheck(const std::filesystem::path& dir, std::ostream& out);

}  // namespace asset_check
