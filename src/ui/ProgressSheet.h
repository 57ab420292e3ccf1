#pragma once

#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

// A window-modal sheet for a long job: a title, "done / total", a bar and one
// cancel button. The button only reports the click; the owner cancels its job
// and closes the sheet once the job has stopped. While the total is unknown
// the label shows the count done and the bar moves as busy.
class ProgressSheet : public QDialog {
    Q_OBJECT

public:
    ProgressSheet(const QString& title, std::optional<qsizetype> total, const QString& cancelTitle,
                  std::function<void()> onCancel, QWidget* window);

    // Main thread only.
    void update(qsizetype done, std::optional<qsizetype> total);

    QLabel* label() const { return m_label; }
    QProgressBar* indicator() const { return m_indicator; }
    QPushButton* cancelButton() const { return m_cancelButton; }

protected:
    // Escape and the window's close button would hide the sheet under a job
    // still running; only the cancel button speaks for the user.
    void reject() override { cancelClicked(); }

private:
    void cancelClicked();

    QLabel* m_label;
    QProgressBar* m_indicator;
    QPushButton* m_cancelButton;
    std::function<void()> m_onCancel;
};
