// How the controller reaches the grid's selection and contents.
#include "AppDelegate.h"

QSet<QString> AppDelegate::selectedURLs() const { return {}; }

qsizetype AppDelegate::selectedCount() const { return 0; }

void AppDelegate::selectIndexPaths(const QList<GridIndexPath>&) {}

void AppDelegate::reloadGrid() {}
