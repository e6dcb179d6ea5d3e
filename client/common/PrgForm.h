#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

namespace vesk {

// The progress window of long operations: a text line, a percentage line, the bar of the
// current step and the overall bar. Shown without blocking; see ShowProgress().
class TPrgForm : public QDialog
{
    Q_OBJECT
public:
    explicit TPrgForm(QWidget *owner);

    // Negative maxima and positions keep the previous ones; a bar with a maximum of 0 or less
    // is hidden.
    void update(int position, int maximum, int overallMaximum, int overallPosition,
                const QString &text);

    QLabel *lbText = nullptr;
    QLabel *lbPercent = nullptr;
    QProgressBar *pbMain = nullptr;
    QProgressBar *pbTotal = nullptr;
};

} // namespace vesk
