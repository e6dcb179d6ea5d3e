#pragma once

#include <QVariant>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;

namespace vesk {

class ClientDataSet;
class DetailPages;
class ServerConnection;

// The pages of one representative: a legal person (one name) or a natural person (three
// names), address, description, bank details, contacts and comments. Checks, confirms and
// saves them all in one server transaction.
class TfReprProp : public QWidget
{
    Q_OBJECT
public:
    explicit TfReprProp(QWidget *parent = nullptr) : TfReprProp(true, parent) {}
    ~TfReprProp() override;

    // Loads the representative (-1: a new one of the contractor, or of the business when the
    // contractor is Null); the short pages preselect the group.
    void load(const QVariant &id, const QVariant &contractor, const QVariant &business,
              const QVariant &group = QVariant());
    bool validate();
    // False when anything failed; nothing is kept on the server then.
    bool save();

    QVariant representativeId() const { return m_id; }
    QVariant contractorId() const;
    bool isNew() const { return m_id.toLongLong() == -1; }
    QString caption() const;
    // The legal/natural person switch; only the matching name edits are enabled.
    void setLegal(bool legal);
    bool isLegal() const;

    ClientDataSet *representative() const { return m_repr; }
    DetailPages *details() const { return m_details; } // nullptr on the short pages
    QComboBox *groupBox() const { return m_group; }    // the short pages only
    QComboBox *typeBox() const { return m_type; }
    QLineEdit *edit(const QString &fieldName) const;

protected:
    // The short pages (no contractor, bank details, contacts or comments; a group instead).
    TfReprProp(bool full, QWidget *parent);

private:
    void writeControls();
    void fillGroups(const QVariant &group);
    bool saveRepresentative(ServerConnection &connection);
    void chooseContractor();

    ClientDataSet *m_repr = nullptr;
    DetailPages *m_details = nullptr;
    QTabWidget *m_tabs = nullptr;
    QComboBox *m_type = nullptr;
    QWidget *m_caPanel = nullptr;
    QLineEdit *m_caName = nullptr;
    QList<QPair<QString, QLineEdit *>> m_edits; // bound to the field of the same name
    QPlainTextEdit *m_addr = nullptr;
    QPlainTextEdit *m_descr = nullptr;
    QCheckBox *m_needSend = nullptr;
    QCheckBox *m_disabled = nullptr;
    QComboBox *m_group = nullptr;
    bool m_full;
    QVariant m_id = -1;
    QVariant m_business;
    QVariant m_version; // LastUpdated as read or last saved: a save over a newer one is refused
};

} // namespace vesk
