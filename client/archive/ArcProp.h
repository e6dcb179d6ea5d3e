#pragma once

#include <QDialog>

class QListWidget;
class QSpinBox;
class QToolButton;
class QWidget;

namespace vesk {

class VeskGridEh;

// Which columns of an enhanced grid are shown and in which order: a check list of the grid's
// columns (a column with a negative tag is not listed and keeps its place and visibility),
// moved with the up and down buttons or by dragging. OK writes order and visibility back.
class TArcProp : public QDialog
{
    Q_OBJECT
public:
    TArcProp(VeskGridEh *grid, int frozenCols, bool showFrozenPanel, QWidget *parent = nullptr);
    ~TArcProp() override;

    // Writes the list back to the grid; the frozen count becomes the spin edit's value.
    void applyToGrid();
    int frozenCols() const;

    QListWidget *columnList = nullptr;
    QToolButton *sbtTop = nullptr;
    QToolButton *sbtDown = nullptr;
    QSpinBox *seFrozen = nullptr;
    QWidget *bottomPanel = nullptr;

private:
    void moveSelected(int step);
    void updateButtons();
    void markFrozen();

    VeskGridEh *m_grid; // not owned
};

// Shows the dialog for the grid; true when the user pressed OK (the grid then has the new
// order, visibility and frozen count, also written to frozenCols).
bool ShowArchiveProperties(VeskGridEh *grid, int &frozenCols, bool showFrozenPanel,
                           const QString &caption);

} // namespace vesk
