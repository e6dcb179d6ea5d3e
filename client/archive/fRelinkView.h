#pragma once

#include <QWidget>

class QToolButton;

namespace vesk {

class ClientDataSet;
class VeskGrid;

// The reassignments kept by the server: each replaced object with the one to use instead,
// read-only, sortable by any title but the picture of the kind.
class TfRelinkView : public QWidget
{
    Q_OBJECT
public:
    explicit TfRelinkView(QWidget *parent = nullptr);
    ~TfRelinkView() override;

    // Closes and reopens the list.
    void Refresh();

    ClientDataSet *cdsEquips = nullptr; // child
    VeskGrid *grid = nullptr;
    QToolButton *btnRefresh = nullptr;
};

} // namespace vesk
