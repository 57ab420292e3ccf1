#pragma once

#include <QList>
#include <QString>

#include <optional>

// Which two of the compared images are on screen and which of them has the focus.
struct CompareSession {
    QList<QString> urls; // in the grid's order; at least two
    qsizetype leftIndex = 0; // the right image is the next one
    bool focusIsRight = true;

    std::optional<QString> leftURL() const { return urlAt(leftIndex); }
    std::optional<QString> rightURL() const { return urlAt(leftIndex + 1); }

    // The right image when it has the focus and exists, else the left one.
    std::optional<QString> focusedURL() const
    {
        if (focusIsRight)
            return rightURL() ? rightURL() : leftURL();
        return leftURL();
    }

    // One image on: the pair stays put at the end.
    void next()
    {
        if (leftIndex + 2 < urls.size())
            ++leftIndex;
    }

    void previous()
    {
        if (leftIndex >= 1)
            --leftIndex;
    }

private:
    std::optional<QString> urlAt(qsizetype index) const
    {
        return index >= 0 && index < urls.size() ? std::optional(urls[index]) : std::nullopt;
    }
};
