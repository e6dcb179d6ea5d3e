#pragma once

#include "FrameLayoutKeeper.h"
#include "OperFrame.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class QToolButton;

namespace vesk {

class TfCurSelector;
class TfExtDataValVesk;
struct TSelectedObj;

// What the financial, warehouse and offset editors share: the operation record of
// dsVeskProp, its header, currencies, documents, comment, essence and distributions, extra
// values and the information tab; loading, copies and corrections, PushControls, the
// change list, required colours and read-only. An editor adds its own inputs and rules.
class TfOperVeskBase : public TfOperFrame
{
    Q_OBJECT
public:
    explicit TfOperVeskBase(QWidget *parent = nullptr);
    ~TfOperVeskBase() override;

    void LoadOperation(int id, const OperFlags &flags) override;
    void PushControls() override;
    void SetReadOnly() override;
    // Saves through SaveVeskOperation when something changed: the record, the editor's
    // detail rows and the extra values, in one server transaction.
    bool SaveOperation() override;

    // Essence texts in the order of Koeff 0, 1, -1.
    static QString EssenceText(qint64 koeff);

    // Header.
    QLineEdit *edSrc = nullptr;
    QToolButton *btnSrc = nullptr;
    QLineEdit *edRepr = nullptr;
    QToolButton *btnRepr = nullptr;
    QLineEdit *edBusiness = nullptr;
    QComboBox *cbDirection = nullptr;
    QLineEdit *edCorrect = nullptr;
    // Currencies.
    TfCurSelector *curOper = nullptr;
    QCheckBox *cbOtherCurrency = nullptr;
    TfCurSelector *curSys = nullptr;
    // Documents and comment.
    QGroupBox *gbDocument = nullptr;
    QLineEdit *edPayBasic = nullptr;
    QLineEdit *edPayAssignment = nullptr;
    QLineEdit *edContract = nullptr;
    QGroupBox *GroupBox4 = nullptr;
    QPlainTextEdit *memComment = nullptr;
    // Essence and distributions.
    QWidget *pnlEssence = nullptr;
    QComboBox *cbEssence = nullptr;
    QComboBox *cbFormal = nullptr;
    QComboBox *cbFunc = nullptr;
    TfExtDataValVesk *fExtDataVal1 = nullptr;
    // Information.
    QTabWidget *pcMain = nullptr;

    ClientDataSet *cdsFormal() const { return m_formal; }
    ClientDataSet *cdsFunc() const { return m_func; }

protected:
    // The kind a new operation of this editor gets.
    virtual int NewKind() const = 0;
    // The editor's own loading after the record is open (goods lines and the like), before
    // a copy or correction is made of it.
    virtual void LoadDetails() {}
    // A copy or correction turns the operation into a new one: details re-added as new rows.
    virtual void CopyDetails() {}
    // Read-only: the editor disables its own inputs.
    virtual void DisableInputs() {}
    // Painting of the editor's own required inputs.
    virtual void PaintOwnRequired() {}
    // The editor's own pushes, inside the record's edit.
    virtual void PushOwn() {}
    virtual bool UsesMirror() const { return true; }
    // Rows saved with the operation, keyed by its id (none by default).
    virtual ClientDataSet *DetailRows() const { return nullptr; }
    // Last words before the change test of a save.
    virtual void PrepareSave() {}
    bool DetailChanges() const override;

    // The header's form: editors add their rows.
    QFormLayout *headerLayout() const { return m_header; }
    // "Бизнес", then the direction with "Коррекционная" beside it.
    void AddCommonHeaderRows();
    // Assembles the data tab: header, the editor's middle part, documents, lower panel.
    void BuildLayout(QWidget *middle);
    // The widgets shown by the record after every post (names, business, creator, date).
    void ShowRecordTexts();
    // The business follows the record: currency lists, distribution lists and extra values;
    // a changed business drops the distributions and extra values of the old one.
    void FollowBusiness(bool businessChanged);
    // Whether a selector's choice moves the operation to another business.
    bool IsOtherBusiness(const QVariant &business) const;
    // Paints every required input (only once validated or for an existing operation).
    void PaintRequiredInputs();
    // The foreign object fields, all cleared.
    void ClearForeignObject();
    // The change lines of a settlement (financial or warehouse operation): objects, business,
    // sums and currencies, distributions and the essence.
    QStringList SettlementChangeList();
    // Adds the change lines of the listed fields.
    void ListChanges(QStringList &list, const QList<QPair<const char *, QString>> &fields,
                     bool withValues = true);
    // The own and the foreign object are chosen (an id is set, even if its name is empty).
    bool OwnObjectChosen() const;
    bool ForeignObjectChosen() const;
    // The first direction item is chosen.
    bool Incoming() const;
    bool DirectionChosen() const;
    bool Offsetting() const;
    // The first checks of every settlement, with the controls pushed: a direction, the own
    // object (ownMissing names it; none for kinds without one) and the foreign object.
    // False, with the failure shown, when one is missing.
    bool ValidateObjects(const QString &ownMissing);
    // Reads a sum from its edit: Null when empty.
    static QVariant SumOf(const QLineEdit *edit);
    static void ShowSum(QLineEdit *edit, const QVariant &value);
    // The full name of a currency as the record keeps it (the selectors show short names);
    // the record's own name while the currency is the one it had.
    QVariant CurrencyFullName(const char *nameField, const char *idField,
                              const QVariant &id) const;
    // A sum edit with its "..." button opening the number input "Сумма".
    QWidget *SumEdit(QLineEdit *&edit, const char *name);

    bool m_hasEssence = true;

private:
    void fillDistributions();
    void fillDistribution(QComboBox *combo, ClientDataSet *rows, const QVariant &current);
    void showExtraValues(const QVariant &business, bool businessChanged);
    void onEssenceChosen();

    ClientDataSet *m_formal = nullptr;
    ClientDataSet *m_func = nullptr;
    QFormLayout *m_header = nullptr;
    QSplitter *m_lower = nullptr;
    QVariant m_openedBusiness;
    bool m_loading = false;
    std::unique_ptr<FrameLayoutKeeper> m_layout; // last: it saves while the rest exists
};

} // namespace vesk
