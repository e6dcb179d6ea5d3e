#pragma once

#include "DataSetModel.h"
#include "FrameLayoutKeeper.h"

#include <QDialog>
#include <QVariant>

class QDialogButtonBox;
class QPushButton;

namespace vesk {

class ClientDataSet;
class VeskGrid;

// A dialog that picks one row of a provider's list: OK while the list is not empty, a
// double-click on a row presses it.
class TGridSelector : public QDialog
{
    Q_OBJECT
public:
    TGridSelector(const QString &provider, const QList<DataSetColumn> &columns,
                  QWidget *parent = nullptr);

    ClientDataSet *dataSet() const { return m_rows; }
    VeskGrid *grid() const { return m_grid; }
    QPushButton *okButton() const { return m_ok; }
    // Opens the list and positions on the row whose field holds the value.
    void openOn(const QString &field, const QVariant &value);

protected:
    QPushButton *addButton(const QString &caption);

private:
    void updateOk();

    ClientDataSet *m_rows = nullptr;
    VeskGrid *m_grid = nullptr;
    QPushButton *m_ok = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
    std::unique_ptr<FrameLayoutKeeper> m_layout; // last: it saves while the rest exists
};

} // namespace vesk
