// lumetta-bench info FILE...
#include "BenchCommand.h"

#include "metadata/ImageMetadataReader.h"

#include <cstdio>

namespace {

int infoCommand(const QStringList& files)
{
    // With no file named, the usage line goes to stderr and the exit status is 2, as for a bad
    // argument elsewhere in the bench.
    if (files.isEmpty()) {
        std::fprintf(stderr, "info: FILE...\n");
        return 2;
    }
    // Each file's fields print one per line as label and value, in the order read returns them,
    // and a blank line follows each file so several files stay apart.
    for (const QString& file : files) {
        for (const ImageMetadataReader::Field& field : ImageMetadataReader::read(file))
            std::printf("%s：%s\n", qPrintable(field.label), qPrintable(field.value));
        std::printf("\n");
    }
    return 0;
}

} // namespace

LUMETTA_BENCH_COMMAND("info", "FILE...", infoCommand);
