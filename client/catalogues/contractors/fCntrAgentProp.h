#pragma once

#include <QVariant>
#include <QWidget>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;

namespace vesk {

class ClientDataSet;
class DetailPages;
class FrameLayoutKeeper;
class TfCAGroupSelect;
class TfReprList;

// The pages of one contractor: its properties, contact persons, comments and representatives.
// Loads them, checks and confirms the user's changes, and saves the contractor with its
// contacts and comments in one server transaction (representatives are saved by their own
// dialog at once).
class TfCntrAgentProp : public QWidget
{
    Q_OBJECT
public:
    explicit TfCntrAgentProp(QWidget *parent = nullptr);
    ~TfCntrAgentProp() override;

    // Loads the contractor (-1: a new one of the business, with the is-own value and group).
    void load(const QVariant &id, const QVariant &business, bool isOwn, const QVariant &group);
    // The checks and the change confirmation of OK; false keeps the dialog open.
    bool validate();
    // Saves the contractor, its comments and contacts together; on failure nothing is kept
    // and false is returned.
    bool save();

    QVariant contractorId() const { return m_id; }
    QVariant business() const;
    bool isNew() const { return m_id.toLongLong() == -1; }
    QString caption() const;

    ClientDataSet *contractor() const { return m_contractor; }
    DetailPages *details() const { return m_details; }
    QTabWidget *tabs() const { return m_tabs; }
    QLineEdit *nameEdit() const { return m_name; }
    TfCAGroupSelect *groupField() const { return m_group; }
    TfReprList *representatives() const { return m_representatives; }

private:
    void writeControls();
    QStringList changes();

    ClientDataSet *m_contractor = nullptr;
    DetailPages *m_details = nullptr;
    QTabWidget *m_tabs = nullptr;
    QLineEdit *m_name = nullptr;
    QCheckBox *m_showInRoot = nullptr;
    QCheckBox *m_disabled = nullptr;
    TfCAGroupSelect *m_group = nullptr;
    QPlainTextEdit *m_addr = nullptr;
    QPlainTextEdit *m_descr = nullptr;
    TfReprList *m_representatives = nullptr;
    QVariant m_id = -1;
    QVariant m_givenBusiness;
    QVariant m_version; // LastUpdated as read or last saved: a save over a newer one is refused
    std::unique_ptr<FrameLayoutKeeper> m_layout; // last: it saves while the grids still exist
};

} // namespace vesk
