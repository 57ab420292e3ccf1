#include "SidecarFile.h"

#include "XMPSidecar.h"
#include "platform/AtomicFile.h"

#include <QFile>
#include <QStringDecoder>

#include <optional>

namespace SidecarFile {

namespace {

// What lies at a sidecar location; `text` is set only for readable UTF-8.
struct Contents {
    bool present = false;
    std::optional<QString> text;
};

Contents readContents(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {file.exists(), std::nullopt};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {true, std::nullopt};
    // A leading byte-order mark stays in the text, so that an edited foreign
    // file keeps all of its bytes.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return {true, std::nullopt};
    return {true, std::move(text)};
}

} // namespace

int readRating(const QString& imagePath)
{
    const Contents contents = readContents(XMPSidecar::location(imagePath));
    return contents.text ? XMPSidecar::rating(*contents.text).value_or(0) : 0;
}

void applyRating(const QString& imagePath, int stars)
{
    const QString path = XMPSidecar::location(imagePath);
    const Contents contents = readContents(path);
    if (contents.present && !contents.text)
        return;
    const std::optional<QString> result = XMPSidecar::settingRating(stars, contents.text);
    if (result)
        AtomicFile::write(path, result->toUtf8());
    else if (contents.present)
        QFile::remove(path);
}

} // namespace SidecarFile
