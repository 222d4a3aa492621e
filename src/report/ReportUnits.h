#pragma once

// Report geometry is kept in millimetres; text is laid out in pixels of
// 1/96 inch, the unit of the templates' font sizes.
namespace ReportUnits {
inline constexpr double PxPerMm = 96.0 / 25.4;
inline constexpr double PxToMm(double px)
{
    return px / PxPerMm;
}
inline constexpr double MmToPx(double mm)
{
    return mm * PxPerMm;
}
} // namespace ReportUnits
