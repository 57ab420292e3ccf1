#pragma once

// An image's rating runs from −1 to 5: −1 marks a reject, 0 an unrated image
// and 1 to 5 are stars.
namespace RatingScale {

constexpr int rejected = -1;
constexpr int unrated = 0;
constexpr int mostStars = 5;

} // namespace RatingScale
