// The suite mark: three stepped isometric bands in a 64-unit square, x to the right and y
// downwards, drawn in the order of allPieces. The brand mark item scales it to its size.
#pragma once

#include <array>

#include "VexaKit/Design/VexaFlowLayoutGeometry.hpp"

namespace VexaBrandMarkGeometry {

inline constexpr double viewBoxSize = 64;

using Piece = std::array<VexaPoint, 8>;

// Slanted edges rise about 0.615 units per unit of run (some 31 degrees), as isometric
// drawings do; each piece starts at its top corner.
inline constexpr Piece topRightPiece{{{31.95, 3.93},
                                      {60.73, 21.63},
                                      {60.73, 30.43},
                                      {39.28, 43.59},
                                      {39.28, 34.79},
                                      {46.43, 30.43},
                                      {20.96, 14.77},
                                      {20.96, 10.67}}};
inline constexpr Piece leftPiece{{{17.69, 12.39},
                                  {29.83, 19.84},
                                  {15.53, 28.64},
                                  {15.53, 41.77},
                                  {29.83, 50.57},
                                  {29.83, 59.01},
                                  {1.81, 41.77},
                                  {1.81, 22.16}}};
inline constexpr Piece bottomRightPiece{{{31.95, 38.1},
                                         {62.19, 56.70},
                                         {56.71, 60.07},
                                         {32.0, 44.87},
                                         {24.85, 49.27},
                                         {24.85, 55.0},
                                         {16.28, 49.73},
                                         {16.28, 47.74}}};

inline constexpr std::array<Piece, 3> allPieces{topRightPiece, leftPiece, bottomRightPiece};

}  // namespace VexaBrandMarkGeometry
