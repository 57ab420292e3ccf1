#include "BenchCommand.h"

#include <QCoreApplication>

#include <cstdio>

namespace {
std::vector<BenchCommand>& registry()
{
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

static int usage()
{
    std::fprintf(stderr, "usage: lumetta-bench COMMAND [options]\n");
    for (const BenchCommand& command : BenchCommand::all())
        std::fprintf(stderr, "  %s %s\n", command.name, command.usage);
    return 2;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString name = args.takeFirst();
    for (const BenchCommand& command : BenchCommand::all()) {
        if (name == QLatin1String(command.name))
            return command.run(args);
    }
    return usage();
}
