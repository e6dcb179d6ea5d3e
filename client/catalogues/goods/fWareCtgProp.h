#pragma once

#include <QVariant>
#include <QVariantMap>
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QToolButton;

namespace vesk {

// The fields of one goods category: parent, name, short name, blocked. Loads the category,
// checks the input and saves it through the server's category methods.
class TfWareCtgProp : public QWidget
{
    Q_OBJECT
public:
    explicit TfWareCtgProp(QWidget *parent = nullptr);

    // id -1: a new category of the business under the parent (-13 counts as no parent).
    void Load(const QVariant &id, const QVariant &business, const QVariant &parent);
    // Shows the first problem of the input and focuses its edit; true when all is well.
    bool Validate();
    // For an existing category: asks to confirm the changed fields (true without changes).
    bool ConfirmChanges();
    // Saves (nothing is sent when nothing changed); false when the server refused.
    bool Save();

    QVariant categoryId() const { return m_id; }
    QString caption() const { return m_caption; }
    // Categories received from the main office cannot be changed here.
    bool editable() const { return m_editable; }
    QVariantMap values() const;

    QLineEdit *edParent = nullptr;
    QToolButton *btnParent = nullptr;
    QLineEdit *edName = nullptr;
    QLineEdit *edShortName = nullptr;
    QCheckBox *cbDisabled = nullptr;

    // The message for a forbidden character in a category name.
    static QString slashMessage();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void chooseParent();
    void refuseSlash();

    QVariant m_id;
    QVariant m_business;
    QVariant m_parent;
    QVariantMap m_loaded;
    QVariant m_version; // the change stamp the edit sends back
    QString m_caption;
    bool m_editable = true;
};

} // namespace vesk
