/*
 * Writes a node tree as indented JSON, into a string or on to a file. One string is passed down
 * the recursion: dumpNode appends an object for its node, then calls itself for the children and,
 * at the root, for the overlays. Each object ends at its closing brace without a line break, so
 * the caller adds the comma or newline that follows.
 */
#include "engine/scene_dump.h"

#include "engine/file_writer.h"
#include "engine/label.h"
#include "engine/node.h"
#include "engine/sprite.h"
#include "engine/trace_json.h"

namespace engine {

namespace {

void indent(std::string& out, int depth) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

// Starts with the comma that ends the previous member, so it can't write an object's first one;
// "kind" is therefore written by hand in dumpNode.
void key(std::string& out, int depth, const char* name) {
    out += ",\n";
    indent(out, depth);
    json::appendString(out, name);
    out += ": ";
}

void dumpNode(std::string& out, const Node& node, int depth,
              const std::vector<const Node*>& overlays = {}) {
    indent(out, depth);
    out += "{\n";
    indent(out, depth + 1);
    out += "\"kind\": ";
    json::appendString(out, node.kind());
    const int d = depth + 1;
    // A null or empty class name leaves the member out altogether.
    if (const char* cls = node.className(); cls && *cls) {
        key(out, d, "class");
        json::appendString(out, cls);
    }
    if (const auto* sprite = dynamic_cast<const Sprite*>(&node)) {
        key(out, d, "picture");
        json::appendString(out, sprite->pictureName());
    }
    if (const auto* label = dynamic_cast<const Label*>(&node)) {
        key(out, d, "text");
        json::appendString(out, label->getString());
    }
    const Vec2 p = node.getPosition();
    key(out, d, "x");
    json::appendNumber(out, p.x);
    key(out, d, "y");
    json::appendNumber(out, p.y);
    key(out, d, "scaleX");
    json::appendNumber(out, node.getScaleX());
    key(out, d, "scaleY");
    json::appendNumber(out, node.getScaleY());
    key(out, d, "rotation");
    json::appendNumber(out, node.getRotation());
    key(out, d, "opacity");
    out += std::to_string(node.getOpacity());
    key(out, d, "visible");
    out += node.isVisible() ? "true" : "false";
    key(out, d, "z");
    out += std::to_string(node.getLocalZOrder());
    key(out, d, "tag");
    out += std::to_string(node.getTag());

    const Size size = node.getContentSize();
    // The box is the content rectangle, taken from the node's own origin, after
    // nodeToWorldTransform, whereas "x" and "y" above are the position as the node holds it.
    const Rect box = node.nodeToWorldTransform().apply(Rect(0, 0, size.width, size.height));
    key(out, d, "box");
    out += '[';
    json::appendNumber(out, box.origin.x);
    out += ", ";
    json::appendNumber(out, box.origin.y);
    out += ", ";
    json::appendNumber(out, box.size.width);
    out += ", ";
    json::appendNumber(out, box.size.height);
    out += ']';

    key(out, d, "children");
    const auto& children = node.getChildren();
    if (children.empty()) {
        out += "[]";
    } else {
        out += "[\n";
        for (std::size_t i = 0; i < children.size(); ++i) {
            dumpNode(out, *children[i], d + 1);
            // JSON allows no trailing comma: of three children, those at 0 and 1 get one and the
            // last gets just the newline.
            out += i + 1 < children.size() ? ",\n" : "\n";
        }
        indent(out, d);
        out += ']';
    }
    // The recursive calls leave this list at its empty default, so "overlays" can appear only in
    // the outermost object.
    if (!overlays.empty()) {
        key(out, d, "overlays");
        out += "[\n";
        for (std::size_t i = 0; i < overlays.size(); ++i) {
            dumpNode(out, *overlays[i], d + 1);
            out += i + 1 < overlays.size() ? ",\n" : "\n";
        }
        indent(out, d);
        out += ']';
    }
    out += '\n';
    indent(out, depth);
    out += '}';
}

}  // namespace

std::string dumpSceneJson(const Node& root, const std::vector<const Node*>& overlays) {
    std::string out;
    dumpNode(out, root, 0, overlays);
    out += '\n';
    return out;
}

bool writeSceneDump(const Node& root, const std::string& path, std::string& error,
                    const std::vector<const Node*>& overlays) {
    // The whole text is built before replaceFile is called. On failure its reason in error is
    // kept, behind the path.
    if (!replaceFile(path, dumpSceneJson(root, overlays), error)) {
        error = "cannot write the dump " + path + ": " + error;
        return false;
    }
    return true;
}

}  // namespace engine
