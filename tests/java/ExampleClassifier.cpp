// Writes the classifier that the Java example scores pictures by: trained by the library's own training on generated
// mosaics of grey squares, sharp and blurred. It is an example, not a model of real photographs.
//
//     kelm_example_classifier > examples/java/classifier.txt

#include <array>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <span>
#include <sstream>

#include "quality/ImageQualityEstimatorImpl.h"
#include "quality/QualityEstimatorSerializer.h"
#include "support/QualityPictures.h"

using namespace kelm;

namespace {

constexpr int kExamplesPerClass = 32;

/// A mosaic with squares of 6 to 24 pixels, blurred as by a sharp or a blurred lens.
ImagePtr picture(test::TestRandom& random, bool isSharp) {
    const int side = random.integer(6, 24);
    const ImagePtr mosaic = test::mosaicImage(640, 480, side, random.bits());
    return mosaic->getGaussianBlur(isSharp ? random.uniform(0.3f, 0.7f) : random.uniform(1.5f, 4));
}

}  // namespace

int main() {
    QualityFactorSet factors;
    for (int factor = 0; factor < kQualityFactorCount; ++factor)
        factors.disableFactor(static_cast<QualityFactor>(factor));
    for (const QualityFactor factor : {QualityFactor::BlurPer, QualityFactor::BlurExtent, QualityFactor::GradientEnergy,
                                       QualityFactor::MotionBlur}) {
        factors.enableFactor(factor);
    }

    test::TestRandom random;
    ImageQualityEstimatorImpl trainer(factors);
    const int features = trainer.factors().featureCount();
    std::array samples{Matrix<float>(kExamplesPerClass, features), Matrix<float>(kExamplesPerClass, features)};
    for (const bool isSharp : {false, true}) {
        for (int row = 0; row < kExamplesPerClass; ++row) {
            if (!trainer.computeFactors(*picture(random, isSharp), std::span(samples[isSharp].row(row), features))) {
                std::fputs("A training picture could not be measured\n", stderr);
                return EXIT_FAILURE;
            }
        }
    }
    if (!trainer.model().train(samples)) {
        std::fputs("The classifier could not be trained\n", stderr);
        return EXIT_FAILURE;
    }

    std::cout << "# An example classifier, for the Java example only: it tells sharp from blurred mosaics of grey\n"
                 "# squares, and was not fitted to photographs. tests/java/ExampleClassifier.cpp made it.\n";
    QualityEstimatorSerializer::serializeClassifier(trainer, std::cout);
    return std::cout ? EXIT_SUCCESS : EXIT_FAILURE;
}
