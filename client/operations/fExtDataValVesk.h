#pragma once

#include "FrameLayoutKeeper.h"

#include <QVariant>
#include <QWidget>

class QAction;

namespace vesk {

class ClientDataSet;
class VeskGrid;

// The extra values of an operation: the parameters its business defines and the values the
// operation holds, edited one at a time. The values travel with the operation's save; this
// frame never applies its dataset.
class TfExtDataValVesk : public QWidget
{
    Q_OBJECT
public:
    explicit TfExtDataValVesk(QWidget *parent = nullptr);
    ~TfExtDataValVesk() override;

    // Lists the extra values of the operation (a new one, -1 or Null: the empty parameters of
    // the business). Nothing happens when the same non-null business is open already.
    void Open(const QVariant &operationId, const QVariant &business);
    // Forgets what is open, so that the next Open reloads.
    void Reset();

    ClientDataSet *cdsExtData() const { return m_rows; }
    VeskGrid *grid() const { return m_grid; }
    QAction *aEdit = nullptr;
    QAction *aClear = nullptr;

    // The extra value of a row as the "Значение" column shows it.
    static QString valueText(const ClientDataSet &rows);

    // Edits the value of the current row through the input box of its type.
    void EditCurrent();
    void ClearCurrent();

private:
    void updateActions();

    ClientDataSet *m_rows = nullptr;
    VeskGrid *m_grid = nullptr;
    QVariant m_operationId;
    QVariant m_business;
    std::unique_ptr<FrameLayoutKeeper> m_layout; // last: it saves while the rest exists
};

} // namespace vesk
