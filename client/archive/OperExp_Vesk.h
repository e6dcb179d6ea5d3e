#pragma once

#include <QVariant>
#include <QWidget>

class QAction;
class QLabel;
class QToolBar;

namespace vesk {

class ClientDataSet;
class TfBsnSelector;
class VeskGridEh;

// The export of operations: rows taken from the archive into a list of their own, looked
// over, thinned out and saved as an exchange file. An ordinary top-level window; each export
// opens a new one, which is destroyed when closed. Nothing here changes the server.
class TOperExp_Vesk : public QWidget
{
    Q_OBJECT
public:
    // archiveGrid: the grid the rows come from (not owned; it must outlive the filling only).
    explicit TOperExp_Vesk(VeskGridEh *archiveGrid, QWidget *parent = nullptr);
    ~TOperExp_Vesk() override;

    // Adds the archive's rows, or the whole operations of its selected rows.
    void fill(bool selectedOnly);
    // Saves the list to the file; the file dialog is skipped when a path is given.
    void save(const QString &path = QString());
    const QVariant &businessId() const { return m_business; }

    ClientDataSet *cdsExport = nullptr; // child
    TfBsnSelector *bsnSelector = nullptr;
    VeskGridEh *grid = nullptr;
    QToolBar *toolBar = nullptr;
    QLabel *statusLabel = nullptr;
    QAction *aEdit = nullptr, *aDelete = nullptr, *aSave = nullptr, *aExit = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void addRow(int archiveRow);
    void addCaptionRows();
    void deleteRows();
    void editOperation();
    void updateState();

    VeskGridEh *m_archiveGrid; // not owned
    QVariant m_business;       // Null until the first operation is added
    bool m_captionsAdded = false;
    bool m_placed = false;
    QHash<qint64, QString> m_categories; // goods id -> category path, asked once per goods
};

// Creates the window, shows it and fills it; when filling fails the window is destroyed and
// the error raised again.
TOperExp_Vesk *ExportOperations(VeskGridEh *archiveGrid, bool selectedOnly);

} // namespace vesk
