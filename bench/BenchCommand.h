#pragma once

#include <QCoreApplication>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// A sub-command of lumetta-bench. Each command lives in its own file and
// registers itself with LUMETTA_BENCH_COMMAND, so main() needs no list.
struct BenchCommand {
    const char* name;
    const char* usage;
    std::function<int(const QStringList& args)> run;

    static bool add(BenchCommand command);
    static const std::vector<BenchCommand>& all();
};

#define LUMETTA_BENCH_COMMAND(name, usage, function) \
    static const bool registered_##function = BenchCommand::add({name, usage, function})

// The application object main() makes: a QCoreApplication unless a command
// file that needs widgets installs a factory for a QApplication.
struct BenchApplication {
    using Factory = std::unique_ptr<QCoreApplication> (*)(int& argc, char** argv);

    static bool install(Factory factory);
    static std::unique_ptr<QCoreApplication> make(int& argc, char** argv);
};
