/*
 * Maps an errno value to a fixed Simplified Chinese description through one switch, so messages do
 * not follow the process's C locale as strerror() would. Each case returns a string literal and
 * nothing is cached or shared between calls.
 */
#include "platform/SystemErrors.h"

#include <cerrno>

namespace SystemErrors {

QString description(int code)
{
    // The errors a folder, file or disk can give; the wording is glibc's zh_CN catalogue's.
    switch (code) {
    case EPERM: return QStringLiteral("不允许的操作");
    case ENOENT: return QStringLiteral("没有那个文件或目录");
    case EINTR: return QStringLiteral("被中断的系统调用");
    case EIO: return QStringLiteral("输入/输出错误");
    case ENXIO: return QStringLiteral("没有那个设备或地址");
    case EBADF: return QStringLiteral("错误的文件描述符");
    // On Linux EWOULDBLOCK has this same value and so gets this text; a separate case for it would
    // be a duplicate label and not compile.
    case EAGAIN: return QStringLiteral("资源暂时不可用");
    case ENOMEM: return QStringLiteral("无法分配内存");
    case EACCES: return QStringLiteral("权限不够");
    case EBUSY: return QStringLiteral("设备或资源忙");
    case EEXIST: return QStringLiteral("文件已存在");
    case EXDEV: return QStringLiteral("无效的跨设备链接");
    case ENODEV: return QStringLiteral("没有那个设备");
    case ENOTDIR: return QStringLiteral("不是目录");
    case EISDIR: return QStringLiteral("是一个目录");
    case EINVAL: return QStringLiteral("无效的参数");
    case ENFILE: return QStringLiteral("系统中打开的文件过多");
    case EMFILE: return QStringLiteral("打开的文件过多");
    case ETXTBSY: return QStringLiteral("文本文件忙");
    case EFBIG: return QStringLiteral("文件过大");
    case ENOSPC: return QStringLiteral("设备上没有空间");
    case EROFS: return QStringLiteral("只读文件系统");
    case EPIPE: return QStringLiteral("断开的管道");
    case ENAMETOOLONG: return QStringLiteral("文件名过长");
    case ENOSYS: return QStringLiteral("函数未实现");
    case ENOTEMPTY: return QStringLiteral("目录非空");
    case ELOOP: return QStringLiteral("符号连接的层数过多");
    case EOVERFLOW: return QStringLiteral("对已定义的数据类型来说值过大");
    // ENOTSUP shares this value on Linux and reads the same.
    case EOPNOTSUPP: return QStringLiteral("不支持的操作");
    case ENOTCONN: return QStringLiteral("传输端点尚未连接");
    case ETIMEDOUT: return QStringLiteral("连接超时");
    case ECONNREFUSED: return QStringLiteral("拒绝连接");
    case EHOSTDOWN: return QStringLiteral("主机关闭");
    case EHOSTUNREACH: return QStringLiteral("无法访问主机");
    case ESTALE: return QStringLiteral("过旧的文件控柄");
    case EREMOTEIO: return QStringLiteral("远程 I/O 错误");
    case EDQUOT: return QStringLiteral("超出磁盘限额");
    case ENOMEDIUM: return QStringLiteral("找不到介质");
    // Any code without a case falls back to a generic text carrying the number, e.g. 200 gives
    // "未知的错误 200".
    default: return QStringLiteral("未知的错误 %1").arg(code);
    }
}

} // namespace SystemErrors
