#include "FileNameCollation.h"

#include <QCollator>
#include <QLocale>

namespace FileNameCollation {
namespace {

// QCollator is not thread-safe: one per thread, in the locale current when first used.
QCollator& collator()
{
    thread_local QCollator instance = [] {
        // The C locale collates by code point only; names still need the
        // numeric, case-blind order, which the root collation gives.
        const QLocale locale = QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale();
        QCollator c{locale};
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setIgnorePunctuation(false);
        return c;
    }();
    return instance;
}

} // namespace

int compare(const QString& a, const QString& b) { return collator().compare(a, b); }

QCollatorSortKey sortKey(const QString& name) { return collator().sortKey(name); }

} // namespace FileNameCollation
