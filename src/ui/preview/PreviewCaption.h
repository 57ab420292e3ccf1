#pragma once

#include "ratings/ColourLabel.h"

#include <QWidget>

class QLabel;

// The bar under the image: file name, "3 / 12", the colour label's name on a
// chip of its colour, and the rating as stars (or "已拒绝").
class PreviewCaption : public QWidget {
public:
    explicit PreviewCaption(QWidget* parent = nullptr);

    // `position` counts from 1; `rating` is -1 for a rejected image.
    void setCaption(const QString& name, qsizetype position, qsizetype count, int rating, ColourLabel label);

    QString nameText() const;
    QString positionText() const;
    QString ratingText() const;
    // The label's name; empty, and the chip hidden, for none.
    QString labelText() const;

    static QString stars(int rating);

private:
    QLabel* m_name;
    QLabel* m_position;
    QLabel* m_label;
    QLabel* m_rating;
};
