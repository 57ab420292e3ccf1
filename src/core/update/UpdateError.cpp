/*
 * Turns an UpdateError into the text the user reads: three kinds put their payload after a fixed
 * lead-in, four give fixed text and ignore the payload, and the other three show the payload as it
 * stands.
 */
#include "UpdateError.h"

QString UpdateError::localizedDescription() const
{
    switch (kind) {
    case Kind::downloadFailed:
        return QStringLiteral("下载更新失败：") + payload;
    case Kind::verificationFailed:
        return QStringLiteral("新版本校验未通过：") + payload;
    case Kind::installFailed:
        return QStringLiteral("安装更新失败：") + payload;
    case Kind::invalidFeed:
        return QStringLiteral("更新源清单无法解析");
    case Kind::notBundled:
        return QStringLiteral("当前不是以 .app 方式运行，无法自更新"
                              "（从源码树构建的版本需先用 scripts/package 打包成 Lumetta.app）");
    case Kind::checksumMismatch:
        return QStringLiteral("下载文件校验失败（SHA256 不一致），已放弃安装");
    case Kind::unzipFailed:
        return QStringLiteral("解包更新失败");
    case Kind::transport:
    case Kind::cancelled:
    case Kind::system:
        return payload;
    }
    // Reached only for a value outside the listed kinds, such as one cast from an integer.
    return payload;
}
