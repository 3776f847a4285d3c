/*
 * Finds the amplitude by collecting the normal equations in one pass over the samples and solving
 * them by elimination. The samples' phase and constant offset go into separate weights, so neither
 * changes the result.
 */
#include "tools/plots/SineFit.h"

#include <array>
#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr int numBasis = 3; // sine, cosine, constant

using Matrix = std::array<std::array<double, numBasis + 1>, numBasis>; // normal equations with the right-hand side

// Gaussian elimination with partial pivoting on the augmented 3 x 4 system.
std::array<double, numBasis> solve (Matrix m)
{
    for (int column = 0; column < numBasis; ++column)
    {
        int pivot = column;

        for (int row = column + 1; row < numBasis; ++row)
            if (std::abs (m[(size_t) row][(size_t) column]) > std::abs (m[(size_t) pivot][(size_t) column]))
                pivot = row;

        // Moves the largest remaining entry onto the diagonal, since the next step divides by it;
        // a zero there would spoil the whole solution.
        std::swap (m[(size_t) column], m[(size_t) pivot]);

        for (int row = column + 1; row < numBasis; ++row)
        {
            const double factor = m[(size_t) row][(size_t) column] / m[(size_t) column][(size_t) column];

            for (int k = column; k <= numBasis; ++k)
                m[(size_t) row][(size_t) k] -= factor * m[(size_t) column][(size_t) k];
        }
    }

    std::array<double, numBasis> solution {};

    // Back substitution from the last row up: each row needs the unknowns after it. The test comes
    // before the decrement, so row runs 2, 1, 0.
    for (int row = numBasis; row-- > 0;)
    {
        double value = m[(size_t) row][numBasis];

        for (int k = row + 1; k < numBasis; ++k)
            value -= m[(size_t) row][(size_t) k] * solution[(size_t) k];

        solution[(size_t) row] = value / m[(size_t) row][(size_t) row];
    }

    return solution;
}
} // namespace

double SineFit::amplitude (const std::vector<double>& samples, double frequencyHz, double sampleRateHz)
{
    // The three basis functions must be independent over the stretch: at 0 Hz the sine is zero
    // throughout and the system has no single solution.
    Matrix normal {};

    for (size_t n = 0; n < samples.size(); ++n)
    {
        const double phase = twoPi * frequencyHz * (double) n / sampleRateHz;
        const std::array<double, numBasis> basis { std::sin (phase), std::cos (phase), 1.0 };

        for (size_t row = 0; row < (size_t) numBasis; ++row)
        {
            for (size_t column = 0; column < (size_t) numBasis; ++column)
                normal[row][column] += basis[row] * basis[column];

            normal[row][numBasis] += basis[row] * samples[n];
        }
    }

    const auto weights = solve (normal);
    // Weights 0.3 and 0.4 give amplitude 0.5; the constant's weight is left out.
    return std::hypot (weights[0], weights[1]);
}
