/*
 * Base of the operation editors: it holds the one-row record, the id (-1 while new) and the
 * opening flags, and leaves loading, reading back, validation and saving to subclasses. HasChanges
 * and ConfirmChanges call the subclass's PushControls, ValidateOperation, ChangeList,
 * DetailChanges and ConfirmConsequences in a fixed order. The helpers read and write record
 * fields, quietly skipping fields the record lacks, and paint required inputs. AddInfoPage must
 * run before ShowCreation, which writes into the two line edits it creates.
 */
#include "OperFrame.h"

#include "ClientDataSet.h"
#include "Dialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QStyle>
#include <QTabWidget>

namespace vesk {

TfOperFrame::TfOperFrame(QWidget *parent) : QWidget(parent)
{
    // The record is a child of the frame, so it is destroyed with it.
    m_record = new ClientDataSet(this);
    m_record->setObjectName(QStringLiteral("cdsVeskProp"));
}

TfOperFrame::~TfOperFrame() = default;

bool TfOperFrame::HasChanges()
{
    // Widgets are written into the record first, so that typed but unwritten input shows up in
    // changeCount.
    PushControls();
    // A new operation always counts as changed, even when nothing was typed.
    return m_id == -1 || m_record->changeCount() > 0 || DetailChanges();
}

bool TfOperFrame::ConfirmChanges()
{
    if (!ValidateOperation())
        return false;
    // A new operation has nothing to compare with, so its list stays empty and the question is
    // skipped.
    const QStringList changes = m_id == -1 ? QStringList() : ChangeList();
    if (!changes.isEmpty()
        && !Dialogs::question(this, QStringLiteral("Подтвердите изменения"),
                              QStringLiteral("Были изменены следующие данные:\n")
                                  + changes.join(QLatin1Char('\n')),
                              QMessageBox::Question, QMessageBox::Yes))
        return false;
    return ConfirmConsequences();
}

QString TfOperFrame::Title() const
{
    // Example: operation 42 opened read-only gives KindTitle() + "42, только чтение"; a copy of 42
    // gets CreationTitle() instead.
    QString title = m_id == -1 || m_flags.copy || m_flags.correction
        ? CreationTitle()
        : KindTitle() + QString::number(m_id);
    if (m_flags.readOnly)
        title += QStringLiteral(", только чтение");
    return title;
}

void TfOperFrame::SetReadOnly()
{
    m_flags.readOnly = true;
}

QColor TfOperFrame::RequiredColour()
{
    return QColor(0xFF, 0xFF, 0x9F);
}

bool TfOperFrame::Fail(QWidget *focus, const QString &text, const QString &caption)
{
    Dialogs::message(this, QMessageBox::Critical, caption, text);
    if (focus && focus->isEnabled())
        focus->setFocus();
    return false;
}

void TfOperFrame::PaintRequired(QWidget *control, bool empty)
{
    if (!control)
        return;
    QPalette palette = control->palette();
    // A disabled control never turns yellow, even when it is empty.
    const QColor colour = empty && control->isEnabled()
        ? RequiredColour()
        : control->style()->standardPalette().color(QPalette::Base);
    palette.setColor(QPalette::Base, colour);
    // Combo boxes get the Button role too, so the whole box takes the colour.
    if (qobject_cast<QComboBox *>(control))
        palette.setColor(QPalette::Button, colour);
    control->setPalette(palette);
    control->setAutoFillBackground(empty);
}

void TfOperFrame::SetField(const char *name, const QVariant &value)
{
    if (Field *field = m_record->findField(QString::fromLatin1(name)))
        field->setValue(value);
}

QVariant TfOperFrame::FieldValue(const char *name) const
{
    const Field *field = m_record->findField(QString::fromLatin1(name));
    // An inactive record gives an invalid QVariant, the same result as a missing field.
    return field && m_record->isActive() ? field->value() : QVariant();
}

void TfOperFrame::AddInfoPage(QTabWidget *pages)
{
    auto *info = new QWidget(pages);
    info->setObjectName(QStringLiteral("tsInfo"));
    auto *layout = new QFormLayout(info);
    for (QLineEdit **edit : {&edCreator, &edDateLocal}) {
        *edit = new QLineEdit(info);
        (*edit)->setReadOnly(true);
    }
    edCreator->setObjectName(QStringLiteral("edCreator"));
    edDateLocal->setObjectName(QStringLiteral("edDateLocal"));
    layout->addRow(QStringLiteral("Ввел сотрудник"), edCreator);
    layout->addRow(QStringLiteral("Дата ввода"), edDateLocal);
    pages->addTab(info, QStringLiteral("Доп. информация"));
}

void TfOperFrame::ShowCreation()
{
    edCreator->setText(FieldValue("CreatorFIO").toString());
    const Field *date = m_record->findField(QStringLiteral("DateLocal"));
    // The date is shown as the field's display text, and left empty when the record has no such
    // field.
    edDateLocal->setText(date ? date->displayText() : QString());
}

void TfOperFrame::PushText(ClientDataSet &record, const char *field, const QString &text)
{
    Field *f = record.findField(QString::fromLatin1(field));
    // Empty text over an empty field is left alone, so a Null field stays Null instead of becoming
    // an empty string.
    if (!f || (text.isEmpty() && f->asString().isEmpty()))
        return;
    // The field is assigned only when the text differs, so reading back unchanged widgets does not
    // write the field.
    if (f->asString() != text)
        f->setValue(text);
}

} // namespace vesk
