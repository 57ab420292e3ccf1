#include "AppDelegate.h"
#include "ApplicationService.h"
#include "Localization.h"
#include "QuitSignals.h"

#include "decoding/DecodeWorkerPool.h"
#include "platform/FilePath.h"

#include <QApplication>
#include <QThread>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

// A build started by self-update waits for the one it replaces to end, rather
// than handing its arguments to it as the session's running instance. It gives
// up waiting after a minute and starts as usual.
void waitForProcess(pid_t pid)
{
    for (int i = 0; i < 600 && (::kill(pid, 0) == 0 || errno == EPERM); ++i)
        QThread::msleep(100);
}

} // namespace

int main(int argc, char** argv)
{
    // Answered before any window system is touched: the installer runs it.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("Lumetta %s\n", LUMETTA_VERSION);
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "--wait-for-pid") == 0) {
        const long pid = std::strtol(argv[2], nullptr, 10);
        if (pid > 0)
            waitForProcess(pid_t(pid));
        argv[2] = argv[0];
        argv += 2;
        argc -= 2;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumetta"));
    QApplication::setOrganizationName(QStringLiteral("Lumetta"));
    QApplication::setDesktopFileName(QStringLiteral("io.lumetta.Lumetta"));
    Localization::install(application);

    // The paths as their bytes: arguments() decodes them lossily. QApplication
    // has taken its own options out of argv by now.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(FilePath::fromNative(argv[i]));
    if (ApplicationService::forwardToRunningInstance(arguments))
        return 0;

    AppDelegate delegate;
    auto* service = new ApplicationService(&delegate);
    service->onOpen = [&delegate](const QStringList& paths) { delegate.application(paths); };
    service->onActivate = [&delegate] {
        if (QWidget* window = delegate.window()) {
            window->raise();
            window->activateWindow();
        }
    };
    service->registerOnSessionBus();

    // The quit is decided here: leave the event loop. QApplication::quit() would
    // first ask every window to close, and a progress sheet that is still up
    // (the update's installing sheet, for one) refuses.
    delegate.quitGuard().replyToApplicationShouldTerminate = [](bool quit) {
        if (quit)
            QApplication::exit(0);
    };
    // Closing the window is the ordinary way out; a second signal does not ask.
    QuitSignals::install(
        [&delegate] {
            if (QWidget* window = delegate.window())
                window->close();
            else
                QApplication::quit();
        },
        [] { QApplication::exit(0); });
    // Nothing on the way out waits for a decode, however long it would hang.
    QObject::connect(&application, &QCoreApplication::aboutToQuit, [] { DecodeWorkerPool::shared().shutdown(); });
    delegate.applicationDidFinishLaunching(arguments);
    return application.exec();
}
