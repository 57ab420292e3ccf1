#pragma once

#include <QRect>
#include <QString>

class QPainter;
class QWidget;

// The title of a dated section, drawn over the window background so that items
// scrolling under a pinned header stay out of sight.
class SectionHeaderView {
public:
    explicit SectionHeaderView(QWidget* host)
        : m_host(host)
    {
    }

    QRect frame() const { return m_frame; }
    void setFrame(const QRect& frame) { m_frame = frame; }

    const QString& title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }

    void paint(QPainter& painter) const;

private:
    QWidget* m_host;
    QRect m_frame;
    QString m_title;
};
