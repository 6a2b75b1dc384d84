#pragma once

namespace orv {

// Spacing steps and corner radii shared by the kit, in logical pixels.
struct Space
{
    static constexpr int kXxs = 2;
    static constexpr int kXs = 4;
    static constexpr int kS = 6;
    static constexpr int kM = 8;
    static constexpr int kL = 12;
    static constexpr int kXl = 16;
    static constexpr int kXxl = 20;
    static constexpr int kPage = 24;
};

struct Radius
{
    static constexpr int kCheck = 4;
    static constexpr int kTooltip = 6;
    static constexpr int kControl = 8;
    static constexpr int kMenu = 10;
    static constexpr int kCard = 12;
    static constexpr int kDialog = 14;
};

// Heights of the controls that must line up in one row.
struct ControlHeight
{
    static constexpr int kButton = 40;
    static constexpr int kTextButton = 36;
    static constexpr int kDenseButton = 32;
};

} // namespace orv
