#pragma once
// A scene's tree as JSON, for scripted runs and tests: every node depth first in drawing order.

#include <string>
#include <vector>

namespace engine {

class Node;

/// The tree under `root` as one JSON object. Each node has "kind" (scene, layer, picture,
/// container, label, particles), "class" (screen and overlay layers of the game), "picture"
/// (picture nodes: the file name as the game named it), "text" (labels), "x", "y", "scaleX",
/// "scaleY", "rotation", "opacity", "visible", "z", "tag", "box" ([x, y, w, h]: the world-space
/// box in design units) and "children" (in drawing order). Trees drawn over the scene that are
/// not part of it (the host's overlays) follow in the root's "overlays", when there are any.
std::string dumpSceneJson(const Node& root, const std::vector<const Node*>& overlays = {});

/// Writes the dump to `path` whole (through a temporary file); false with `error` set to one
/// clear line, and nothing at `path` changed, when it cannot.
[[nodiscard]] bool writeSceneDump(const Node& root, const std::string& path, std::string& error,
                                  const std::vector<const Node*>& overlays = {});

}  // namespace engine
