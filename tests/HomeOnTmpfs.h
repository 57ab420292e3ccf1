#pragma once

#include "FullDisk.h"

#include <QDir>

namespace TestSupport {

// A small tmpfs holding the home's data folder, so that the photos on it go
// to the home trash there; the environment is put back afterwards.
class HomeOnTmpfs {
public:
    HomeOnTmpfs() { qputenv("XDG_DATA_HOME", FilePath::toNative(m_disk.path() + QStringLiteral("/data"))); }
    ~HomeOnTmpfs() { qputenv("XDG_DATA_HOME", m_savedDataHome); }
    Q_DISABLE_COPY_MOVE(HomeOnTmpfs)

    bool isValid() const { return m_disk.isValid() && QDir().mkpath(photos()); }
    QString photos() const { return m_disk.path() + QStringLiteral("/photos"); }
    QString trash() const { return m_disk.path() + QStringLiteral("/data/Trash"); }

private:
    FullDisk m_disk{16 << 20};
    QByteArray m_savedDataHome = qgetenv("XDG_DATA_HOME");
};

} // namespace TestSupport
