/*
 * A text node whose content size is a fixed box, or the measured size of its string when no box is
 * given.
 */
#include "engine/label.h"

#include "engine/backend.h"
#include "engine/engine.h"

namespace engine {

std::unique_ptr<Label> Label::create(const std::string& text, const std::string& fontName,
                                     float fontSize, Size box, HAlign h, VAlign v) {
    return std::make_unique<Label>(text, fontName, fontSize, box, h, v);
}

Label::Label(const std::string& text, const std::string& fontName, float fontSize, Size box,
             HAlign h, VAlign v)
    : text_(text), fontName_(fontName), fontSize_(fontSize), box_(box), hAlign_(h), vAlign_(v) {
    setAnchorPoint({0.5f, 0.5f});
    updateSize();
}

void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    updateSize();
}

Size Label::measuredSize() const {
    // With no current engine there are no fonts to measure with, so the size is zero and stays so
    // until updateSize runs again.
    if (Engine::hasCurrent())
        return Engine::current().backend().fonts().measure(text_, fontName_, fontSize_);
    return {};
}

void Label::updateSize() {
    // Both sides must be positive for the box to count: a box of 200 by 0 is ignored and the text
    // is measured.
    if (box_.width > 0 && box_.height > 0)
        setContentSize(box_);
    else
        setContentSize(measuredSize());
}

void Label::draw(Renderer& renderer, const AffineTransform& world) const {
    renderer.drawLabel(*this, world, getOpacity());
}

}  // namespace engine
