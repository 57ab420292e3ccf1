/*
 * Runs one bench command, picked by its first argument from a registry that BenchCommand::add
 * fills. The application object is built first: it comes from the factory last passed to
 * BenchApplication::install, else it is a plain QCoreApplication. Each remaining argument is
 * passed on as a path made from its native bytes.
 */
#include "BenchCommand.h"

#include "platform/FilePath.h"

#include <QCoreApplication>

#include <cstdio>

namespace {
std::vector<BenchCommand>& registry()
{
    // A function-local static is constructed on its first use, whichever caller comes first.
    static std::vector<BenchCommand> commands;
    return commands;
}
} // namespace

bool BenchCommand::add(BenchCommand command)
{
    registry().push_back(std::move(command));
    return true;
}

const std::vector<BenchCommand>& BenchCommand::all() { return registry(); }

static BenchApplication::Factory& installedFactory()
{
    static BenchApplication::Factory factory = nullptr;
    return factory;
}

bool BenchApplication::install(Factory factory)
{
    installedFactory() = factory;
    return true;
}

std::unique_ptr<QCoreApplication> BenchApplication::make(int& argc, char** argv)
{
    // An install with nullptr, or no install at all, falls back to a plain QCoreApplication.
    if (const Factory factory = installedFactory())
        return factory(argc, argv);
    return std::make_unique<QCoreApplication>(argc, argv);
}

static int usage()
{
    std::fprintf(stderr, "usage: lumetta-bench COMMAND [options]\n");
    for (const BenchCommand& command : BenchCommand::all())
        std::fprintf(stderr, "  %s %s\n", command.name, command.usage);
    return 2;
}

int main(int argc, char** argv)
{
    const std::unique_ptr<QCoreApplication> app = BenchApplication::make(argc, argv);
    // Paths as their bytes: arguments() decodes them lossily. The application
    // has taken its own options out of argv by now.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(FilePath::fromNative(argv[i]));
    if (args.isEmpty())
        return usage();
    const QString name = args.takeFirst();
    // The first registered command with exactly that name runs; an unknown name prints every usage
    // line and exits 2.
    for (const BenchCommand& command : BenchCommand::all()) {
        if (name == QLatin1String(command.name))
            return command.run(args);
    }
    return usage();
}
