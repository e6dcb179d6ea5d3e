/*
 * Edits the empty operation, a row of the provider dsEmptyOper with a business, three document
 * references and a description, and saves it through server procedures. LoadOperation opens the
 * row for an id (-1 for a new one) and shows it in the inputs. PushControls writes the inputs back
 * into the row. ValidateOperation pushes before it checks. SaveOperation reads only the row's
 * fields, never the inputs, so the inputs must be pushed before a save. TEmptyOperVesk wraps the
 * frame in its dialog.
 */
#include "frOperVeskEmpty.h"

#include <QCursor> // the wait cursor needs it

#include "ClientDataSet.h"
#include "DataSetTools.h"
#include "FormatTools.h"
#include "ServerConnection.h"
#include "VeskError.h"
#include "WaitCursor.h"
#include "fBsnSelector.h"
#include "uDM.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vesk {

namespace {

// The one message used when either the add call or the edit call in SaveOperation reports failure.
QString savePropertiesFailed()
{
    return QStringLiteral("Ошибка при сохранении свойств");
}

} // namespace

TfOperVeskEmpty::TfOperVeskEmpty(QWidget *parent) : TfOperFrame(parent)
{
    setObjectName(QStringLiteral("fOperVeskEmpty"));
    // The record is bound to the data module's connection only when one exists, so building the
    // frame does not itself need the data module.
    if (DM)
        m_record->setConnection(&DM->connection());
    m_record->setProviderName(QStringLiteral("dsEmptyOper"));
    m_record->addParam(QStringLiteral("@RETURN_VALUE"), FieldType::Integer);
    // The id parameter starts at -1, the id LoadOperation and SaveOperation treat as a new
    // operation.
    m_record->addParam(QStringLiteral("@id_Vesk_Oper"), FieldType::Integer, -1);

    pcMain = new QTabWidget(this);
    auto *data = new QWidget(pcMain);
    data->setObjectName(QStringLiteral("tsData"));
    fBsnSelector = new TfBsnSelector(data);
    auto *document = new QGroupBox(QStringLiteral(" Документ: "), data);
    auto *documentLayout = new QFormLayout(document);
    edPayBasic = new QLineEdit(document);
    edPayBasic->setObjectName(QStringLiteral("edPayBasic"));
    edPayAssignment = new QLineEdit(document);
    edPayAssignment->setObjectName(QStringLiteral("edPayAssignment"));
    edContract = new QLineEdit(document);
    edContract->setObjectName(QStringLiteral("edContract"));
    documentLayout->addRow(QStringLiteral("Осн. платежа/накладная"), edPayBasic);
    documentLayout->addRow(QStringLiteral("Пл. поручение/Счет фактура"), edPayAssignment);
    documentLayout->addRow(QStringLiteral("Договор"), edContract);
    memComment = new QPlainTextEdit(data);
    memComment->setObjectName(QStringLiteral("memComment"));
    memComment->setTabChangesFocus(true);
    auto *dataLayout = new QVBoxLayout(data);
    dataLayout->addWidget(fBsnSelector);
    dataLayout->addWidget(document);
    dataLayout->addWidget(new QLabel(QStringLiteral("Описание операции: "), data));
    dataLayout->addWidget(memComment, 1);
    pcMain->addTab(data, QStringLiteral("Данные"));

    // The information page is added after the data tab, so the data tab stays at index 0, the tab
    // LoadOperation selects.
    AddInfoPage(pcMain);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pcMain);

    // Every edit of a document reference or of the description repaints the required colours at
    // once, not only at validation.
    for (QLineEdit *edit : {edPayBasic, edPayAssignment, edContract})
        connect(edit, &QLineEdit::textChanged, this, &TfOperVeskEmpty::paintRequired);
    connect(memComment, &QPlainTextEdit::textChanged, this, &TfOperVeskEmpty::paintRequired);
}

void TfOperVeskEmpty::LoadOperation(int id, const OperFlags &flags)
{
    m_id = id;
    m_flags = flags;
    // The record is closed before its id parameter changes and is opened again, so each load
    // fetches the row of the given id.
    m_record->close();
    m_record->setParamValue(QStringLiteral("@id_Vesk_Oper"), id);
    m_record->open();
    // Even a new operation (-1) expects a row back from the provider; an empty result stops the
    // load with an error.
    if (m_record->isEmpty())
        throw VeskError(QStringLiteral("Операция не найдена"));
    // A new operation's row gets the current user as creator and OperVid 0, posted before
    // showRecord, so ShowCreation already sees the creator.
    if (id == -1) {
        m_record->edit();
        SetField("id_UserCreator", DM->id_User);
        SetField("OperVid", 0);
        m_record->post();
    }
    showRecord();
    // When read-only, the selector and the three document edits are disabled, while the
    // description stays enabled but cannot be edited.
    for (QWidget *input : std::initializer_list<QWidget *>{fBsnSelector, edPayBasic,
                                                          edPayAssignment, edContract})
        input->setEnabled(!flags.readOnly);
    memComment->setReadOnly(flags.readOnly);
    // Each load opens on the data tab.
    pcMain->setCurrentIndex(0);
}

void TfOperVeskEmpty::showRecord()
{
    const QVariant business = FieldValue("id_business");
    // The selector is set only for a real business id. With a null one it keeps showing what it
    // had.
    if (!business.isNull() && business.isValid())
        fBsnSelector->setBusinessId(business);
    edPayBasic->setText(FieldValue("Imp_PayBasic").toString());
    edPayAssignment->setText(FieldValue("AccInv_PayAssignment").toString());
    edContract->setText(FieldValue("Contract").toString());
    memComment->setPlainText(FieldValue("OpComment").toString());
    ShowCreation();
    // Painting comes after every text is set, so the colours match the loaded values.
    paintRequired();
}

void TfOperVeskEmpty::paintRequired()
{
    // Only an existing operation shows its missing description and contract in red.
    const bool existing = m_id != -1;
    auto paint = [existing](QWidget *control, bool empty) {
        QPalette palette = control->palette();
        // The non-red case takes the base colour from the style's standard palette, so an input
        // that gets filled loses its red again.
        palette.setColor(QPalette::Base, existing && empty
                                             ? QColor(Qt::red)
                                             : control->style()->standardPalette().color(
                                                 QPalette::Base));
        control->setPalette(palette);
    };
    paint(memComment, memComment->toPlainText().isEmpty());
    paint(edContract, edContract->text().isEmpty());
}

void TfOperVeskEmpty::PushControls()
{
    m_record->edit();
    SetField("OperTypeIn", true);
    const QVariant business = fBsnSelector->businessId();
    // The selector reports -1 for no business. Example: businessId -1 is stored as a null
    // id_business, any other id as it is.
    SetField("id_business", business.toLongLong() == -1 ? QVariant() : business);
    PushText(*m_record, "BusinessName", fBsnSelector->businessName());
    PushText(*m_record, "Imp_PayBasic", edPayBasic->text());
    PushText(*m_record, "AccInv_PayAssignment", edPayAssignment->text());
    PushText(*m_record, "Contract", edContract->text());
    PushText(*m_record, "OpComment", memComment->toPlainText());
    // The edits end in one post, and SaveOperation and ChangeList then read the values from the
    // record.
    m_record->post();
}

bool TfOperVeskEmpty::ValidateOperation()
{
    // The flag is set before the checks, so it stays set even when a check fails.
    m_validated = true;
    PushControls();
    // The business is checked by its shown name, not by its id. A description of only blanks fails
    // because it is trimmed.
    if (fBsnSelector->businessName().isEmpty())
        return Fail(fBsnSelector->chooseButton(), QStringLiteral("Не выбран бизнес"));
    if (memComment->toPlainText().trimmed().isEmpty())
        return Fail(memComment, QStringLiteral("Не введено описание"));
    return true;
}

QStringList TfOperVeskEmpty::ChangeList()
{
    QStringList list;
    // Only the business name goes into the change list of an empty operation.
    ListFieldChange(*m_record, QStringLiteral("BusinessName"), QStringLiteral("Бизнес"),
                    QStringLiteral("0.##"), true, list);
    return list;
}

bool TfOperVeskEmpty::SaveOperation()
{
    // With nothing changed, the save succeeds without calling the server.
    if (!HasChanges())
        return true;
    ServerConnection &server = DM->connection();
    WaitCursor wait;
    // The id is kept in a local until the commit, so m_id stays unchanged when the save throws.
    int id = m_id;
    ServerBeginTrans(server);
    try {
        // Add and edit send these six fields in the same order, after their own leading arguments:
        // the user and true for an add, the id and the user for an edit.
        const QVariantList texts{FieldValue("id_DocType"), FieldValue("Contract"),
                                 FieldValue("OpComment"), FieldValue("id_business"),
                                 FieldValue("Imp_PayBasic"), FieldValue("AccInv_PayAssignment")};
        if (id == -1) {
            QVariantList args{DM->id_User, true};
            args += texts;
            const QVariant result = server.call(QStringLiteral("Vesk_OP_EmptyAdd"), args);
            // An add fails when its result is invalid, null or -1. Any other value is the new id,
            // e.g. 57 becomes m_id 57 after the commit.
            if (!result.isValid() || result.isNull() || result.toLongLong() == -1)
                throw VeskError(savePropertiesFailed());
            id = int(result.toLongLong());
        } else {
            QVariantList args{id, DM->id_User};
            args += texts;
            const QVariant result = server.call(QStringLiteral("Vesk_OP_EmptyEdit"), args);
            // For an edit, only the result 1 counts as success.
            if (!result.isValid() || result.isNull() || result.toLongLong() != 1)
                throw VeskError(savePropertiesFailed());
        }
        ServerCommitTrans(server);
    } catch (const VeskError &error) {
        // Only VeskError is caught here. After a rollback the error is thrown again, with the
        // rollback's own failure appended when the rollback fails too.
        QString message = error.message();
        try {
            ServerRollbackTrans(server);
        } catch (const VeskError &rollback) {
            message += QStringLiteral("\nОтмена изменений на сервере не удалась: ")
                + rollback.message();
        }
        throw VeskError(message);
    }
    m_id = id;
    // After the commit the frame takes the id, and mergeChangeLog folds the record's logged edits
    // into its current state.
    m_record->mergeChangeLog();
    return true;
}

TEmptyOperVesk::TEmptyOperVesk(QWidget *parent)
    : TOperVeskDialog(new TfOperVeskEmpty, QStringLiteral("EmptyOperVesk"),
                      QStringLiteral("Пустая операция"), parent)
{
    // A dialog of fixed size: its few inputs have room, nothing to stretch.
    setFixedSize(520, 420);
}

} // namespace vesk
