#pragma once

#include <QString>

// Version texts: which one the running build has, and how two are ordered.
namespace AppVersion {

enum class Order { ascending, same, descending };

// "CFBundleShortVersionString" of the running application bundle, read afresh
// each time; "0" when the process does not run from a bundle or the bundle
// carries no such text.
QString current();

// Component by component, numerically; missing trailing components are zeros
// and anything after a component's leading digits is ignored.
Order compare(const QString& a, const QString& b);

} // namespace AppVersion
