// Probes of self-update, for release checks and scripts:
//   update check FEED_URL [--ca PEM]  reads a feed as the app does: result=newer version=V,
//                                      result=current or error=TEXT
//   update verify ZIP VERSION          unpacks and checks an archive as the installer does
//                                      (bundle, version, signature, a --version run) in a
//                                      temporary folder, never swapping: verified or error=TEXT
#include "BenchCommand.h"

#include "update/AppBundle.h"
#include "update/BundleInstaller.h"
#include "update/UpdateService.h"

#include "platform/FilePath.h"

#include <QEventLoop>
#include <QFile>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <cstdio>

namespace {

int fail(const UpdateError& error)
{
    std::printf("error=%s\n", error.localizedDescription().toUtf8().constData());
    return 1;
}

int check(const QStringList& args)
{
    const QUrl feed(args.value(0));
    if (args.size() == 3 && args[1] == QLatin1String("--ca")) {
        QFile pem(args[2]);
        if (!pem.open(QIODevice::ReadOnly))
            return 2;
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificates(QSslCertificate::fromData(pem.readAll(), QSsl::Pem));
        QSslConfiguration::setDefaultConfiguration(configuration);
    } else if (args.size() != 1) {
        return 2;
    }
    UpdateService service;
    QEventLoop loop;
    UpdateService::CheckResult result;
    service.checkForUpdate(feed, [&](UpdateService::CheckResult r) {
        result = r;
        loop.quit();
    });
    loop.exec();
    if (result.error)
        return fail(*result.error);
    if (result.manifest)
        std::printf("result=newer version=%s\n", result.manifest->version.toUtf8().constData());
    else
        std::printf("result=current\n");
    return 0;
}

int verify(const QStringList& args)
{
    if (args.size() != 2)
        return 2;
    QTemporaryDir folder;
    if (!folder.isValid())
        return fail({UpdateError::Kind::system, folder.errorString()});
    BundleInstaller installer;
    const QString name = installer.bundle ? FilePath::fileNameOf(*installer.bundle) : QStringLiteral("Lumetta.app");
    if (const auto error = installer.unpackAndVerify(args[0], args[1], folder.path(), name))
        return fail(*error);
    std::printf("verified\n");
    return 0;
}

int updateCommand(const QStringList& args)
{
    const QString what = args.value(0);
    if (what == QLatin1String("check"))
        return check(args.mid(1));
    if (what == QLatin1String("verify"))
        return verify(args.mid(1));
    return 2;
}

} // namespace

LUMETTA_BENCH_COMMAND("update", "check FEED_URL [--ca PEM] | verify ZIP VERSION", updateCommand);
