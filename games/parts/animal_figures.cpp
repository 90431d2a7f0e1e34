/*
 * Builds an animal from the constant figure table and sets its parts moving. buildAnimalFigure
 * creates the body and its parts and hands back plain pointers, which animateAnimalFigure later
 * pairs with the same table rows by index. The two calls must therefore get the same animal
 * number, with building first. Picture names follow the animal's family in the table.
 */
#include "games/parts/animal_figures.h"

#include <algorithm>
#include <cassert>
#include <memory>

#include "app/names.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/sprite.h"

namespace {

bool validAnimal(int animal) {
    return animal >= 1 && animal <= kAnimalCount;
}

}  // namespace

const AnimalFigure& animalFigure(int animal) {
    // The assert vanishes when NDEBUG is defined, so the builder and the animator check the number
    // themselves before coming here.
    assert(validAnimal(animal) && "animal number outside 1..18");
    return kAnimalFigures[static_cast<std::size_t>(animal - 1)];
}

std::string animalBodyPicture(int animal) {
    return animalFigure(animal).levleFamily ? numberedName("animal_levle_%d.png", animal)
                                            : numberedName("animal_level_%d.png", animal);
}

std::string animalPartPicture(int animal, int k) {
    return animalFigure(animal).levleFamily ? numberedName("animal_levle_%d_%d.png", animal, k)
                                            : numberedName("animal_level_%d_%d.png", animal, k);
}

engine::ActionPtr blinkCycle() {
    using namespace engine;
    return seq(show(), delay(0.2), hide(), delay(0.3), show(), delay(0.2), hide(), delay(2.0));
}

BuiltFigure buildAnimalFigure(int animal, engine::Node* layer, engine::Vec2 bodyPos,
                              float scaleAvg) {
    BuiltFigure built;
    if (!validAnimal(animal)) {
        engine::engine().log().error("animal figure: no animal " + std::to_string(animal) +
                                     " (animals are 1 to 18); nothing drawn");
        return built;
    }
    const AnimalFigure& figure = animalFigure(animal);

    auto body = engine::Sprite::create(animalBodyPicture(animal));
    body->setPosition(bodyPos);
    body->setScale(scaleAvg);
    // The layer takes over the sprite, and the pointer it returns is kept so that the parts can be
    // added to the body.
    built.body = layer->add(std::move(body), 2);

    for (int i = 0; i < figure.partCount; ++i) {
        const FigurePart& part = figure.parts[static_cast<std::size_t>(i)];
        auto sprite = engine::Sprite::create(animalPartPicture(animal, part.picture));
        // Position and scale are relative to the body, so the body's scaleAvg already resizes the
        // parts; applying it here again would scale them twice.
        sprite->setPosition(part.position);
        sprite->setScale(1.0f);
        if (part.animation == PartAnimation::Blink) sprite->setVisible(false);
        // Added for each table row without skipping, which keeps parts[i] matched to
        // figure.parts[i] for the animator.
        built.parts.push_back(built.body->add(std::move(sprite), part.z));
    }
    return built;
}

void animateAnimalFigure(int animal, const BuiltFigure& figure) {
    if (!validAnimal(animal) || figure.body == nullptr) return;
    const AnimalFigure& table = animalFigure(animal);
    // The smaller count keeps the index inside both lists, even if the figure holds fewer parts
    // than the table.
    const std::size_t count =
        std::min(figure.parts.size(), static_cast<std::size_t>(table.partCount));
    for (std::size_t i = 0; i < count; ++i) {
        const FigurePart& part = table.parts[i];
        engine::Sprite* sprite = figure.parts[i];
        switch (part.animation) {
            case PartAnimation::Still:
                break;
            case PartAnimation::Frames: {
                std::vector<std::string> pictures;
                // Only the leading non-zero entries are used: {3, 4, 0} gives two pictures, and at
                // 0.9 s each the cycle lasts 1.8 s. A zero must not stand before a used number.
                for (int f = 0; f < part.frameCount(); ++f)
                    pictures.push_back(
                        animalPartPicture(animal, part.frames[static_cast<std::size_t>(f)]));
                sprite->runAction(engine::repeatForever(
                    engine::animateFrames(std::move(pictures), part.seconds)));
                break;
            }
            case PartAnimation::Blink:
                sprite->runAction(engine::repeatForever(blinkCycle()));
                break;
        }
    }
}
