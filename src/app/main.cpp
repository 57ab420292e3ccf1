#include "AppDelegate.h"
#include "ApplicationService.h"
#include "Localization.h"
#include "QuitSignals.h"

#include "decoding/DecodeWorkerPool.h"
#include "platform/FilePath.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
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

    delegate.replyToApplicationShouldTerminate = [](bool quit) {
        if (quit)
            QApplication::quit();
    };
    // Closing the window is the ordinary way out; a second signal does not ask.
    QuitSignals::install(
        [&delegate] {
            if (QWidget* window = delegate.window())
                window->close();
            else
                QApplication::quit();
        },
        [] { QApplication::quit(); });
    // Nothing on the way out waits for a decode, however long it would hang.
    QObject::connect(&application, &QCoreApplication::aboutToQuit, [] { DecodeWorkerPool::shared().shutdown(); });
    delegate.applicationDidFinishLaunching(arguments);
    return application.exec();
}
