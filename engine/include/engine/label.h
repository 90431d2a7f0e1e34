#pragma once
// A text label: text in a font, inside a box, with alignment and colour.

#include <memory>
#include <string>

#include "engine/node.h"

namespace engine {

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

/// A text label, anchored at its centre. Its content size is the box size when one is given,
/// otherwise the measured size of the text (from the backend's font metrics).
class Label : public Node {
  public:
    static std::unique_ptr<Label> create(const std::string& text, const std::string& fontName,
                                         float fontSize, Size box = {}, HAlign h = HAlign::Center,
                                         VAlign v = VAlign::Top);
    Label(const std::string& text, const std::string& fontName, float fontSize, Size box, HAlign h,
          VAlign v);
    const char* kind() const override { return "label"; }

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    const std::string& fontName() const { return fontName_; }
    float fontSize() const { return fontSize_; }
    Size box() const { return box_; }
    HAlign hAlign() const { return hAlign_; }
    VAlign vAlign() const { return vAlign_; }

  protected:
    void draw(Renderer& renderer, const AffineTransform& world) const override;

  private:
    Size measuredSize() const;
    void updateSize();
    std::string text_, fontName_;
    float fontSize_;
    Size box_;
    HAlign hAlign_;
    VAlign vAlign_;
};

}  // namespace engine
