// lumetta-decoder: the process Lumetta decodes images in (see DecodeWorkerPool).
// It answers requests on descriptor 3 until Lumetta closes it or goes.
#include "decoding/DecodeServer.h"
#include "decoding/DecoderProcess.h"
#include "imageio/ExifReader.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <malloc.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define LUMETTA_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMETTA_SANITIZED 1
#endif
#endif

namespace {

// A file that makes a decoder ask for more fails there instead of taking the
// machine's memory. Sanitizers reserve terabytes of shadow memory up front.
void limitMemory()
{
#ifndef LUMETTA_SANITIZED
    constexpr rlim_t addressSpace = rlim_t(3) << 30;
    const rlimit limit{addressSpace, addressSpace};
    ::setrlimit(RLIMIT_AS, &limit);
#endif
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
}

// Thumbnails decode into buffers of a few megabytes, file after file: taken
// from the heap and reused, rather than mapped afresh for each file, which
// the kernel faults in and zeroes again every time. At most 32 MiB stay free.
void reuseImageBuffers()
{
    ::mallopt(M_MMAP_THRESHOLD, 16 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 32 << 20);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || std::strcmp(argv[1], "--serve") != 0) {
        std::fprintf(stderr, "lumetta-decoder is started by Lumetta, not by hand.\n");
        return 2;
    }
    // Gone with Lumetta, also when Lumetta went before this line.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != std::atoi(argv[2]))
        return 0;
    limitMemory();
    reuseImageBuffers();
    ::setenv("OMP_NUM_THREADS", "1", 1);

    QCoreApplication application(argc, argv);
    ExifReader::initialize();
    DecodeServer::serve(DecoderProcess::serverSocket);
    return 0;
}
