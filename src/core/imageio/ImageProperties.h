#pragma once

#include <QString>

// Keys of the property map of an image (ImageSource::properties).
//
// Top level: pixel width and height (numbers), orientation (number 1–8), and two
// nested maps. Exif and TIFF values keep the kind of their tag: ASCII tags are
// text, single numeric values are numbers, the ISO speed ratings are a list of
// numbers, and tags of any other kind are left out.
namespace ImageProperties {

inline const QString pixelWidth = QStringLiteral("PixelWidth");
inline const QString pixelHeight = QStringLiteral("PixelHeight");
inline const QString orientation = QStringLiteral("Orientation");
inline const QString exifDictionary = QStringLiteral("{Exif}");
inline const QString tiffDictionary = QStringLiteral("{TIFF}");

// Inside the Exif map
inline const QString exifDateTimeOriginal = QStringLiteral("DateTimeOriginal");
inline const QString exifDateTimeDigitized = QStringLiteral("DateTimeDigitized");
inline const QString exifLensModel = QStringLiteral("LensModel");
inline const QString exifFocalLenIn35mmFilm = QStringLiteral("FocalLenIn35mmFilm");
inline const QString exifFocalLength = QStringLiteral("FocalLength");
inline const QString exifFNumber = QStringLiteral("FNumber");
inline const QString exifExposureTime = QStringLiteral("ExposureTime");
inline const QString exifISOSpeedRatings = QStringLiteral("ISOSpeedRatings");

// Inside the TIFF map
inline const QString tiffMake = QStringLiteral("Make");
inline const QString tiffModel = QStringLiteral("Model");
inline const QString tiffDateTime = QStringLiteral("DateTime");
inline const QString tiffOrientation = QStringLiteral("Orientation");

} // namespace ImageProperties
