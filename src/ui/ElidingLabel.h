#pragma once

#include <QLabel>

// A one-line label that ends a text too long for it with "…" instead of
// cutting it mid-character; text() stays the whole text.
class ElidingLabel : public QLabel {
public:
    explicit ElidingLabel(const QString& text = {}, QWidget* parent = nullptr);

    // What is drawn at the current width.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
