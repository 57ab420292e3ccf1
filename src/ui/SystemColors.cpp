/*
 * Derives named interface colours from a QPalette at call time and supplies a fixed dark palette.
 * Label and separator shades are the window text colour with its alpha scaled down, so they follow
 * whatever palette is passed in. relativeLuminance and contrastRatio follow the WCAG 2 formulas,
 * which selectedContentText uses to pick readable text on the highlight. over flattens a
 * translucent colour onto an opaque background, giving the opaque colour those formulas expect.
 */
#include "SystemColors.h"

#include <cmath>

namespace SystemColors {
namespace {

QColor text(const QPalette& palette) { return palette.color(QPalette::WindowText); }

qreal relativeLuminance(const QColor& color)
{
    // Converts an sRGB channel in 0..1 to linear light. At or below 0.04045 it divides by 12.92;
    // above that it uses the 2.4 power curve. The weights sum to 1, so white gives 1 and black
    // gives 0.
    const auto linear = [](qreal channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

} // namespace

QColor faded(QColor color, qreal factor)
{
    // Multiplies the alpha rather than setting it, so fading an already translucent colour
    // compounds: alpha 0.5 faded by 0.62 gives 0.31.
    color.setAlphaF(float(color.alphaF() * factor));
    return color;
}

QColor over(const QColor& color, const QColor& background)
{
    const qreal alpha = color.alphaF();
    // This is a source-over blend per channel. The result is opaque because fromRgbF's alpha
    // defaults to 1, and the background's own alpha is not used. White at alpha 0.5 over black
    // gives grey 0.5.
    const auto mix = [alpha](qreal top, qreal bottom) { return top * alpha + bottom * (1 - alpha); };
    return QColor::fromRgbF(float(mix(color.redF(), background.redF())), float(mix(color.greenF(), background.greenF())),
                            float(mix(color.blueF(), background.blueF())));
}

qreal contrastRatio(const QColor& a, const QColor& b)
{
    const qreal la = relativeLuminance(a);
    const qreal lb = relativeLuminance(b);
    // Argument order does not matter, because the larger luminance goes on top. White against
    // black gives (1 + 0.05) / (0 + 0.05) = 21; equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor windowBackground(const QPalette& palette) { return palette.color(QPalette::Window); }
// The strengths fall from 0.85 for labels to 0.12 for separators. Each one scales the window text
// colour's existing alpha.
QColor label(const QPalette& palette) { return faded(text(palette), 0.85); }
QColor secondaryLabel(const QPalette& palette) { return faded(text(palette), 0.62); }
QColor tertiaryLabel(const QPalette& palette) { return faded(text(palette), 0.45); }
QColor quaternaryLabel(const QPalette& palette) { return faded(text(palette), 0.16); }
QColor separator(const QPalette& palette) { return faded(text(palette), 0.12); }
QColor controlAccent(const QPalette& palette) { return palette.color(QPalette::Highlight); }
QColor selectedContentBackground(const QPalette& palette) { return palette.color(QPalette::Highlight); }
QColor selectedContentText(const QPalette& palette)
{
    // Whichever of the two reads better on the palette's accent.
    const QColor plate = selectedContentBackground(palette);
    const QColor highlighted = palette.color(QPalette::HighlightedText);
    const QColor plain = text(palette);
    // A tie goes to HighlightedText. On a light accent where the window text contrasts more, the
    // window text colour wins.
    return contrastRatio(highlighted, plate) >= contrastRatio(plain, plate) ? highlighted : plain;
}

QPalette darkPalette()
{
    const QColor window(0x2b, 0x2b, 0x2d);
    const QColor text(0xe8, 0xe8, 0xea);
    const QColor disabledText(0x80, 0x80, 0x84);
    // The constructor seeds every role from the button and window colours. The calls that follow
    // override single roles in all colour groups.
    QPalette palette(QColor(0x45, 0x45, 0x48), window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, QColor(0x1f, 0x1f, 0x21));
    palette.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x28));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3d));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Light, QColor(0x50, 0x50, 0x54));
    palette.setColor(QPalette::Midlight, QColor(0x44, 0x44, 0x47));
    palette.setColor(QPalette::Mid, QColor(0x33, 0x33, 0x35));
    palette.setColor(QPalette::Dark, QColor(0x1a, 0x1a, 0x1b));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(0x0a, 0x5f, 0xcc));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x4c, 0x9e, 0xff));
    palette.setColor(QPalette::ToolTipBase, QColor(0x3a, 0x3a, 0x3d));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, QColor(0x98, 0x98, 0x9c));
    // Only these three text roles and Highlight get their own disabled colours. Every other role
    // keeps the same value in all groups.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x4a, 0x4a, 0x4e));
    return palette;
}

} // namespace SystemColors
