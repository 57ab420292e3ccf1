#pragma once

#include <QString>

#include <optional>

// The application bundle: a relocatable folder "Lumetta.app" holding
// Contents/MacOS/Lumetta (and every helper executable beside it) and
// Contents/Info.plist with the version text.
namespace AppBundle {

inline constexpr char executableName[] = "Lumetta";
// How deep folders may nest below a bundle's top: several times what the
// packaged build needs, and far short of PATH_MAX or a thread's stack.
inline constexpr int maxDepth = 32;

// The folder the running executable belongs to: the bundle when it sits at
// X/Contents/MacOS/, else the executable's own folder (which then is no bundle).
QString runningPath();
// The running bundle, when `runningPath()` names one (extension "app").
std::optional<QString> running();

QString executablePath(const QString& bundle);
QString infoPlistPath(const QString& bundle);

// "CFBundleShortVersionString" of the bundle's Info.plist, when it is text.
std::optional<QString> shortVersion(const QString& bundle);

} // namespace AppBundle
