#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QWidget;

namespace vesk {

// The settings dialog: server host and port, and the panel of preferences.
// It only collects input; the data module reads and saves the values.
class TSettings : public QDialog
{
    Q_OBJECT
public:
    explicit TSettings(QWidget *parent = nullptr);

    // Hides the preferences panel and shrinks the dialog to the two other panels.
    void setServerOnly(bool serverOnly);

    // The twelve preference boxes in the order of the preferences they edit.
    QList<QCheckBox *> preferenceBoxes() const;

    QLineEdit *edServer = nullptr;
    QLineEdit *edPort = nullptr;
    QCheckBox *cbShowSplash = nullptr;
    QCheckBox *cbAReadOneObj = nullptr;
    QCheckBox *cbFin = nullptr;
    QCheckBox *cbWH = nullptr;
    QCheckBox *cbMnf = nullptr;
    QCheckBox *cbCA = nullptr;
    QCheckBox *cbWare = nullptr;
    QCheckBox *cbAllWares = nullptr;
    QCheckBox *cbVatIn = nullptr;
    QCheckBox *cbOpenDay = nullptr;
    QCheckBox *cbAP = nullptr;
    QCheckBox *cbArcOptim = nullptr;

private:
    QWidget *m_topPanel = nullptr;
    QWidget *m_prefPanel = nullptr;
    QWidget *m_bottomPanel = nullptr;
};

} // namespace vesk
