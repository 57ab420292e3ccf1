#pragma once

#include <QWidget>

class QLabel;

// The bar under the image: file name, "3 / 12" and the rating as stars.
class PreviewCaption : public QWidget {
public:
    explicit PreviewCaption(QWidget* parent = nullptr);

    // `position` counts from 1.
    void setCaption(const QString& name, qsizetype position, qsizetype count, int rating);

    QString nameText() const;
    QString positionText() const;
    QString ratingText() const;

    static QString stars(int rating);

private:
    QLabel* m_name;
    QLabel* m_position;
    QLabel* m_rating;
};
