#pragma once

#include <QStringList>
#include <QVariant>
#include <QWidget>

class QLineEdit;
class QTabWidget;

namespace vesk {

class ClientDataSet;

// How an editor was asked to open its operation.
struct OperFlags
{
    bool readOnly = false;
    bool correction = false;
    bool copy = false;
    bool mirror = false;
    bool reserve = false;
};

// What every operation editor offers its dialog: loading, the checks, the change list, the
// save, and the title. An editor loads its widgets, reads them back (PushControls) and lists
// its field errors; the dialog owns the buttons, the closing prompt and when to save.
class TfOperFrame : public QWidget
{
    Q_OBJECT
public:
    explicit TfOperFrame(QWidget *parent = nullptr);
    ~TfOperFrame() override;

    // The record being edited: one row, opened by LoadOperation.
    ClientDataSet *cdsVeskProp() const { return m_record; }
    int CurrentId() const { return m_id; }
    const OperFlags &flags() const { return m_flags; }
    bool readOnly() const { return m_flags.readOnly; }

    // Opens the operation (-1: a new one) and fills the widgets. Copies and corrections
    // come back with id -1 and the loaded values kept.
    virtual void LoadOperation(int id, const OperFlags &flags) = 0;
    // Writes the widgets into the record and posts it.
    virtual void PushControls() = 0;
    // Checks the required inputs; a failure is shown, its widget focused, false returned.
    virtual bool ValidateOperation() = 0;
    // Something to save: new, or the record or its extra rows changed.
    virtual bool HasChanges();
    // Validation, then for an existing operation the list of changes to confirm.
    bool ConfirmChanges();
    // Saves when there is something to save; true when saved or nothing to save. Raises
    // VeskError on failure, leaving the id and the changes in place.
    virtual bool SaveOperation() = 0;

    // The dialog's title: the creation title for new operations, copies and corrections,
    // else the kind's title and the id; ", только чтение" when read-only.
    QString Title() const;
    // The right of the operation's kind (0: none is demanded).
    virtual int KindRight() const = 0;
    // Whether the dialog offers "Завизировать".
    virtual bool OffersVisa() const { return true; }
    // Makes the editor read-only after loading (the user may only look).
    virtual void SetReadOnly();

    // The light-yellow background of required inputs while they are empty.
    static QColor RequiredColour();

Q_SIGNALS:
    // The record was posted: required inputs and read-only displays follow it.
    void recordPosted();

protected:
    virtual QString CreationTitle() const = 0;
    virtual QString KindTitle() const = 0;
    // The lines of changed fields ("изменено ...") of an existing operation.
    virtual QStringList ChangeList() = 0;
    // Changes of rows that belong to the operation (extra values, goods lines).
    virtual bool DetailChanges() const { return false; }
    // The last question before a save of checked input (false: the user changed his mind).
    virtual bool ConfirmConsequences() { return true; }

    // Shows a failed check (caption "Введены не все данные", error icon), focuses the
    // widget and returns false.
    bool Fail(QWidget *focus, const QString &text,
              const QString &caption = QStringLiteral("Введены не все данные"));
    // Paints a required input: light yellow while empty, the window colour once filled.
    static void PaintRequired(QWidget *control, bool empty);
    // Assigns a field in the record's edit buffer when the record has that field.
    void SetField(const char *name, const QVariant &value);
    QVariant FieldValue(const char *name) const;
    // The text widgets bound to record fields: an empty text stays Null.
    static void PushText(ClientDataSet &record, const char *field, const QString &text);
    // The "Доп. информация" page: who entered the operation and when.
    void AddInfoPage(QTabWidget *pages);
    void ShowCreation();

    ClientDataSet *m_record = nullptr; // child
    QLineEdit *edCreator = nullptr;
    QLineEdit *edDateLocal = nullptr;
    int m_id = -1;
    OperFlags m_flags;
    bool m_validated = false;
};

} // namespace vesk
