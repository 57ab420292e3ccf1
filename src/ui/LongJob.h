#pragma once

#include <QObject>

#include <functional>

// What the export, trash and update controllers share: the application is busy
// while any of them runs, and a confirmed quit waits for the last one to stop.
class LongJob : public QObject {
public:
    using QObject::QObject;

    virtual bool isRunning() const = 0;
    // The user confirmed quitting: stop as soon as possible, then report busy-ended.
    virtual void prepareForTermination() = 0;

    std::function<void()> onStateChange; // refreshes the footer
    std::function<void()> onBusyEnded;   // lets a deferred quit finish
};
