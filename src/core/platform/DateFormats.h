#pragma once

#include <QLocale>
#include <QString>

namespace DateFormats {

// The locale's medium date style. Qt offers long and short formats only; the
// medium one is the long one without its weekday and with abbreviated month
// names (zh_CN "yyyy年M月d日", en_US "MMM d, yyyy").
QString mediumDate(const QLocale& locale);

} // namespace DateFormats
