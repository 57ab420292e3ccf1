// Feeds arbitrary bytes through every reading entry point: open, properties,
// thumbnail (full-image path) and the grid's generator. The decoders read files,
// so each input is written to a private file in /dev/shm first.
#include "imageio/ImageSource.h"
#include "imageio/ThumbnailGenerator.h"

#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path = QStringLiteral("/dev/shm/lumetta-fuzz-%1.img").arg(getpid());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();

    if (const std::optional<ImageSource> source = ImageSource::open(path)) {
        (void)source->properties();
        (void)source->thumbnail(256);
    }
    (void)ThumbnailGenerator::generate(path, 96, 2.0);
    return 0;
}
