#pragma once

#include <QString>

// Everything that can end an update attempt, with the text the user reads.
struct UpdateError {
    enum class Kind {
        downloadFailed,     // payload: the transfer's reason
        verificationFailed, // payload: what did not match
        installFailed,      // payload: what could not be moved or started
        invalidFeed,
        notBundled,
        checksumMismatch,
        unzipFailed,
        transport, // the feed request's own error; payload: its text
        cancelled, // the user or a quit stopped the request
        system,    // a folder could not be made; payload: the reason
    };

    Kind kind;
    QString payload = {};

    QString localizedDescription() const;

    bool operator==(const UpdateError&) const = default;
};
