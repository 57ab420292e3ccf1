#include "SidecarFile.h"

#include "platform/NativeFile.h"

#include <QStringDecoder>

#include <cerrno>

namespace SidecarFile {

Contents read(const QString& sidecarPath)
{
    using State = Contents::State;
    // Regular files only, opened without ever waiting on a FIFO.
    QFile file;
    if (!NativeFile::openForReading(file, sidecarPath))
        return {errno == ENOENT || errno == ENOTDIR ? State::absent : State::foreign, {}};
    if (file.size() > maxBytes)
        return {State::foreign, {}};
    // One byte more than the size says, to notice a file that grows meanwhile.
    const QByteArray bytes = file.read(file.size() + 1);
    if (bytes.size() > maxBytes || file.error() != QFileDevice::NoError)
        return {State::foreign, {}};
    // A leading byte-order mark stays in the text, so that an edited foreign
    // file keeps all of its bytes.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return {State::foreign, {}};
    return {State::text, std::move(text)};
}

XMPSidecar::Values readValues(const QString& imagePath)
{
    XMPSidecar::Values values;
    for (const QString& location : XMPSidecar::readLocations(imagePath)) {
        if (values.rating && values.label != ColourLabel::none)
            break;
        const Contents contents = read(location);
        if (contents.state == Contents::State::text)
            values = values.orElse(XMPSidecar::values(contents.text).value_or(XMPSidecar::Values()));
    }
    return values;
}

} // namespace SidecarFile
