#include "SharedImage.h"

#include "imageio/DecodeLimits.h"
#include "platform/FileDescriptor.h"

#include <QColorSpace>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SharedImage {

namespace {

void unmap(void* info)
{
    const auto* mapping = static_cast<const std::pair<void*, std::size_t>*>(info);
    ::munmap(mapping->first, mapping->second);
    delete mapping;
}

} // namespace

UniqueFd share(const QImage& decoded, QDataStream& stream)
{
    // A colour table would need a channel of its own; such images are small.
    const QImage image = decoded.colorCount() > 0
        ? decoded.convertToFormat(decoded.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32)
        : decoded;
    const std::size_t bytes = std::size_t(image.sizeInBytes());
    stream << qint32(image.width()) << qint32(image.height()) << qint32(image.bytesPerLine())
           << qint32(image.format()) << quint64(bytes)
           << (image.colorSpace().isValid() ? image.colorSpace().iccProfile() : QByteArray());
    UniqueFd memory(::memfd_create("lumetta-image", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    // Sealed at its size, so the app's mapping can never lose pages under it.
    if (!memory.isValid() || ::ftruncate(memory.get(), off_t(bytes)) != 0
        || ::fcntl(memory.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0)
        return {};
    // Written, not mapped: the kernel fills the pages without a fault per page.
    if (!FileDescriptor::writeAll(memory.get(), QByteArrayView(image.constBits(), qsizetype(bytes))))
        return {};
    return memory;
}

QImage map(QDataStream& stream, int memory)
{
    qint32 width = 0, height = 0, bytesPerLine = 0, format = 0;
    quint64 bytes = 0;
    QByteArray profile;
    stream >> width >> height >> bytesPerLine >> format >> bytes >> profile;
    if (stream.status() != QDataStream::Ok || memory < 0 || format <= QImage::Format_Invalid
        || format >= QImage::NImageFormats || !DecodeLimits::allows(QSize(width, height)))
        return {};
    const int depth = QImage::toPixelFormat(QImage::Format(format)).bitsPerPixel();
    if (bytesPerLine <= 0 || bytesPerLine % 4 != 0 || qint64(bytesPerLine) * 8 < qint64(width) * depth
        || bytes != quint64(bytesPerLine) * quint64(height))
        return {};
    struct stat status {};
    if (::fstat(memory, &status) != 0 || quint64(status.st_size) < bytes
        || (::fcntl(memory, F_GET_SEALS) & F_SEAL_SHRINK) == 0)
        return {};
    // All pages at once: faulting them in one by one costs more than the decode's copy.
    void* pixels = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, memory, 0);
    if (pixels == MAP_FAILED)
        return {};
    auto* mapping = new std::pair<void*, std::size_t>(pixels, std::size_t(bytes));
    QImage image(static_cast<uchar*>(pixels), width, height, bytesPerLine, QImage::Format(format), unmap, mapping);
    if (image.isNull())
        unmap(mapping);
    else if (!profile.isEmpty())
        image.setColorSpace(QColorSpace::fromIccProfile(profile));
    return image;
}

} // namespace SharedImage
