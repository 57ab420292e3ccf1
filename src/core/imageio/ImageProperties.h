#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

// What an image file tells about itself without decoding its pixels
// (ImageSource::properties). A tag that is absent, or stored as the wrong kind
// (text where a number belongs or the other way round), is missing here.
struct ImageProperties {
    // As the decoder delivers it: stored, before orientation; for RAW the developed size.
    std::optional<QSize> pixelSize;
    // How the stored pixels are turned upright, 1–8.
    std::optional<int> orientation;

    // Texts as stored, less the trailing NULs and spaces cameras pad them with.
    std::optional<QString> make;
    std::optional<QString> model;
    std::optional<QString> lensModel; // else the makers' notes for older cameras

    std::optional<double> focalLength; // mm
    std::optional<double> focalLengthIn35mmFilm; // mm
    std::optional<double> fNumber;
    std::optional<double> exposureTime; // seconds
    std::optional<double> isoSpeed; // the first rating, else the makers' notes

    // "yyyy:MM:dd HH:mm:ss" wall-clock time, as text: it is shown as stored.
    std::optional<QString> dateTimeOriginal;
    std::optional<QString> dateTimeDigitized;
    std::optional<QString> dateTime; // IFD0: when the file was last changed
    // The fraction of a second after DateTimeOriginal, as digits: "37" is 0.37 s.
    std::optional<QString> subSecTimeOriginal;
    std::optional<QString> bodySerialNumber;

    // The capture date's text: the original date, else the digitized one, else
    // IFD0's date.
    std::optional<QString> captureDateText() const
    {
        if (dateTimeOriginal)
            return dateTimeOriginal;
        return dateTimeDigitized ? dateTimeDigitized : dateTime;
    }

    // The fraction that goes with captureDateText(): only the original date has one here.
    std::optional<QString> captureSubSecondsText() const { return dateTimeOriginal ? subSecTimeOriginal : std::nullopt; }

    // Make, model and serial number, those present: the same text for every
    // frame of one camera body; empty when none is known.
    QString cameraBody() const
    {
        QStringList parts;
        for (const std::optional<QString>* part : {&make, &model, &bodySerialNumber}) {
            if (*part && !(*part)->isEmpty())
                parts.append(**part);
        }
        return parts.join(QLatin1Char(' '));
    }

    friend bool operator==(const ImageProperties&, const ImageProperties&) = default;
};
