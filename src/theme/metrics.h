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

// Line widths of the standard components. Style sheets round widths to whole pixels, so these are
// painted by the theme's style.
struct Stroke
{
    static constexpr double kField = 1.0;
    static constexpr double kFieldFocus = 1.6;
    static constexpr double kCheck = 1.5;
    static constexpr double kTodayRing = 1.5;
};

// The space between a text field's border and its text, on all four sides.
inline constexpr int kFieldPadding = 12;

// Heights of the controls that must line up in one row.
struct ControlHeight
{
    static constexpr int kButton = 40;
    static constexpr int kTextButton = 36;
    static constexpr int kDenseButton = 32;
};

} // namespace orv
