#pragma once

#include <QDialog>
#include <QVariant>

class QComboBox;
class QLineEdit;

namespace vesk {

// The name and group of a new or changed account (kind 2), warehouse (3) or manufacturing
// unit (4).
class TFrmInputBox_VeskObj : public QDialog
{
    Q_OBJECT
public:
    TFrmInputBox_VeskObj(int kind, const QVariant &business, QWidget *parent = nullptr);

    void setValues(const QString &name, const QVariant &group);
    QString name() const;
    // Null when no group is chosen.
    QVariant group() const;

    void accept() override;

private:
    QLineEdit *m_name = nullptr;
    QComboBox *m_group = nullptr;
};

// Asks for an object's name and group; true with both written when confirmed.
bool InputObjName(int kind, const QString &caption, QString &name, const QVariant &business,
                  QVariant &group, QWidget *owner = nullptr);

} // namespace vesk
