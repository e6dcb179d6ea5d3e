#pragma once

#include <QVariant>
#include <QWidget>
#include <memory>

class QAction;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QSplitter;
class QWidget;

namespace vesk {

class ClientDataSet;
class FrameLayoutKeeper;
class TfBsnSelector;
class VeskGrid;

// The document journal "Документы": the stored documents of a period, of one business and one
// kind when chosen, filtered by number or organisation; "Просмотр" opens the selected one as a
// filled workbook. The program keeps at most one.
class TDocList : public QWidget
{
    Q_OBJECT
public:
    explicit TDocList(QWidget *parent = nullptr);
    ~TDocList() override;

    // Keeps the operation (Null: none) and the business (0: every business of the user) and
    // lists their documents of today; a negative business hides the dates and lists the
    // documents of every day and every business of the user. Raises the server's error when
    // the list cannot be read.
    void Initialize(const QVariant &operId, const QVariant &businessId);
    // Reads the list again for the chosen kind, business and dates.
    void Refresh();
    // Refresh, staying on the same document when it is still listed.
    void Reload();
    // Opens the current document; returns the workbook's path (empty for no row).
    QString ViewCurrent();

    ClientDataSet *cdsDocByOper = nullptr; // child
    QDateEdit *dtFrom = nullptr;
    QDateEdit *dtTo = nullptr;
    TfBsnSelector *bsnSelector = nullptr;
    QListWidget *lbKinds = nullptr;
    QSplitter *splitter = nullptr;
    QLineEdit *edFilter = nullptr;
    VeskGrid *grid = nullptr;
    QAction *aEdit = nullptr;
    QAction *aRefresh = nullptr;
    QLabel *stCount = nullptr;

private:
    void applyFilter();
    void updateStatus();

    QWidget *m_datePanel = nullptr;
    QVariant m_operId;
    QVariant m_businessId;
    QString m_filter; // trimmed, upper-cased
    bool m_opening = false;
    QWidget *m_frame = nullptr; // the sub-window whose placement is kept
    // Last, so that the placement is saved while the window's parts still exist.
    std::unique_ptr<FrameLayoutKeeper> m_placement;
};

// "Документы операции": the documents of one operation, of every day and every business of
// the user, in a modal window of the journal; "Просмотр" opens the chosen one. Raises the
// rights error or the server's error before anything is shown.
void ShowOperationDocuments(int operId, QWidget *parent);

} // namespace vesk
