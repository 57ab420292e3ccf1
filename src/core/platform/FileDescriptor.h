#pragma once

#include <QByteArrayView>

// Small helpers over raw file descriptors, for the files we open by their bytes.
namespace FileDescriptor {

// Writes all of `bytes`, going on after short writes and interruptions.
// False on the first real error (a full disk, say); what was written stays.
bool writeAll(int fd, QByteArrayView bytes);

} // namespace FileDescriptor
