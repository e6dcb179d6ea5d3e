/*
 * The body of the representative property dialog, built in one of two forms. The full form adds a
 * contractor panel, bank details, the send and blocked boxes and the contact and comment pages;
 * the short form has a group list instead. load reads the row or prepares a new one filled from
 * its contractor, and writeControls copies the controls back into it. validate checks the required
 * fields and asks the user to confirm the changes. save runs saveRepresentative in a server
 * transaction, which picks one of four server procedures by form and by new or existing row and
 * sends m_version with each edit.
 */
#include "fReprProp.h"

#include "CASelector.h"
#include "ClientDataSet.h"
#include "DataSetTools.h"
#include "DetailPages.h"
#include "Dialogs.h"
#include "DigitsOnlyFilter.h"
#include "GroupTreeKind.h"
#include "ServerConnection.h"
#include "ServerTransaction.h"
#include "VeskApplication.h"
#include "WaitCursor.h"
#include "uDM.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesk {

namespace {

// field is the dataset field the edit shows, maxLength is its text limit, and digitsOnly installs
// the digits filter and marks the bank details that the short form leaves out.
struct EditDef
{
    const char *field;
    const char *caption;
    int maxLength;
    bool digitsOnly;
};

// The single-line edits of the properties page, in their order on the page.
const EditDef editDefs[] = {
    {"Name", "Название", 255, false},
    {"FirstName", "Имя", 30, false},
    {"MiddleName", "Отчество", 30, false},
    {"LastName", "Фамилия", 30, false},
    {"BIK", "БИК", 9, true},
    {"Bank", "Банк", 255, false},
    {"AccName", "Рас. счет", 255, true},
    {"OKPO", "ОКПО", 50, true},
    {"CorAccNAme", "Кор. счет", 255, true},
    {"INN", "ИНН", 12, true},
    {"KPP", "КПП", 10, true},
};

// A natural person is named by these three edits: they are enabled only for that type, and at
// least one of them is required.
const QStringList naturalNames{QStringLiteral("FirstName"), QStringLiteral("MiddleName"),
                               QStringLiteral("LastName")};

} // namespace

TfReprProp::TfReprProp(bool full, QWidget *parent) : QWidget(parent), m_full(full)
{
    setMinimumSize(430, 407);
    m_repr = new ClientDataSet(this);
    m_repr->setObjectName(QStringLiteral("dsReprProp"));
    if (DM)
        m_repr->setConnection(&DM->connection());
    m_repr->setProviderName(QStringLiteral("dsReprProp"));
    m_repr->addParam(QStringLiteral("@id_Repr"), FieldType::Integer);

    m_tabs = new QTabWidget(this);
    auto *props = new QWidget(m_tabs);
    auto *form = new QFormLayout(props);
    m_caPanel = new QWidget(props);
    auto *caLayout = new QHBoxLayout(m_caPanel);
    caLayout->setContentsMargins(0, 0, 0, 0);
    m_caName = new QLineEdit(m_caPanel);
    m_caName->setObjectName(QStringLiteral("edCAName"));
    m_caName->setReadOnly(true);
    auto *choose = new QToolButton(m_caPanel);
    choose->setText(QStringLiteral("..."));
    caLayout->addWidget(new QLabel(QStringLiteral("Контрагент"), m_caPanel));
    caLayout->addWidget(m_caName, 1);
    caLayout->addWidget(choose);
    form->addRow(m_caPanel);
    m_caPanel->setVisible(full);
    connect(choose, &QToolButton::clicked, this,
            [this] { runGuarded([this] { chooseContractor(); }); });
    m_type = new QComboBox(props);
    m_type->setObjectName(QStringLiteral("cbType"));
    m_type->addItems({QStringLiteral("Юридическое лицо"), QStringLiteral("Физическое лицо")});
    form->addRow(QStringLiteral("Тип"), m_type);
    auto *digits = new DigitsOnlyFilter(this);
    for (const EditDef &def : editDefs) {
        // The loop breaks instead of skipping, so the short form keeps only the entries before the
        // first digits-only one (Name and the three person names); Bank is not digits-only but
        // comes after BIK, so it is left out too.
        if (!full && def.digitsOnly)
            break; // the bank details follow the names
        auto *edit = new QLineEdit(props);
        const QString field = QString::fromLatin1(def.field);
        edit->setObjectName(QStringLiteral("ed") + field);
        edit->setMaxLength(def.maxLength);
        if (def.digitsOnly)
            edit->installEventFilter(digits);
        // m_edits keeps the field/edit pairs in page order; load, writeControls and edit() all go
        // through it.
        m_edits.append({field, edit});
        form->addRow(QString::fromUtf8(def.caption), edit);
    }
    m_addr = new QPlainTextEdit(props);
    m_descr = new QPlainTextEdit(props);
    form->addRow(QStringLiteral("Адрес"), m_addr);
    form->addRow(QStringLiteral("Описание"), m_descr);
    m_needSend = new QCheckBox(QStringLiteral("Передавать в удаленные базы"), props);
    m_disabled = new QCheckBox(QStringLiteral("Удалить"), props);
    m_disabled->setObjectName(QStringLiteral("cbDisabled"));
    m_tabs->addTab(props, QStringLiteral("Свойства"));
    if (full) {
        form->addRow(m_needSend);
        form->addRow(m_disabled);
        // m_details exists only in the full form and m_group only in the short one; other code
        // checks the pointer, or reaches it only in its own form's branch.
        m_details =
            new DetailPages(QStringLiteral("dsReprContact"), QStringLiteral("dsReprComment"),
                            QStringLiteral("id_Repr"), m_tabs);
    } else {
        m_needSend->hide();
        m_disabled->hide();
        m_group = new QComboBox(props);
        m_group->setObjectName(QStringLiteral("cbGroup"));
        form->addRow(QStringLiteral("Группа"), m_group);
    }
    // Switching the type enables either the Name edit or the three person-name edits.
    connect(m_type, &QComboBox::currentIndexChanged, this,
            [this](int index) { setLegal(index == 0); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);
}

TfReprProp::~TfReprProp() = default;

// A linear search that returns nullptr for a field without an edit, such as the bank fields in the
// short form; setLegal and validate ask only for names that exist in both forms.
QLineEdit *TfReprProp::edit(const QString &fieldName) const
{
    for (const auto &[field, edit] : m_edits) {
        if (field == fieldName)
            return edit;
    }
    return nullptr;
}

void TfReprProp::setLegal(bool legal)
{
    // Setting the index only when it differs keeps the combo and the edits in step whether the
    // call comes from the combo or from load.
    if (m_type->currentIndex() != (legal ? 0 : 1))
        m_type->setCurrentIndex(legal ? 0 : 1);
    edit(QStringLiteral("Name"))->setEnabled(legal);
    for (const QString &name : naturalNames)
        edit(name)->setEnabled(!legal);
}

bool TfReprProp::isLegal() const
{
    return m_type->currentIndex() == 0;
}

void TfReprProp::load(const QVariant &id, const QVariant &contractor, const QVariant &business,
                      const QVariant &group)
{
    m_id = id;
    // Closing the dataset and setting the parameter before opening it rereads the row, so a
    // repeated load does not show the previous representative.
    m_repr->close();
    m_repr->setParamValue(QStringLiteral("@id_Repr"), id);
    m_repr->open();
    if (m_details)
        m_details->open(id);
    // For an existing row the business comes from the row; a new one takes the given business or,
    // below, its contractor's.
    m_business = m_repr->fieldByName(QStringLiteral("id_Bsn"))->value();
    // A new representative cannot be created already blocked.
    m_disabled->setEnabled(!isNew());
    if (isNew()) {
        m_business = business;
        m_repr->edit();
        if (!contractor.isNull() && contractor.toLongLong() > 0) {
            // Five slots are passed; slot 1 is taken as the contractor's name and slot 2 as its
            // business, and only when the call returns 1.
            QVariantList args{contractor, QVariant(), QVariant(), QVariant(), QVariant()};
            if (DM->connection().call(QStringLiteral("CA_CAGetProp"), args).toInt() == 1) {
                m_repr->fieldByName(QStringLiteral("id_ContrAgent"))->setValue(contractor);
                m_repr->fieldByName(QStringLiteral("CAName"))->setValue(args.value(1));
                m_business = args.value(2);
            }
        }
        // Posting and merging the change log make these preset values the new row's starting
        // point.
        m_repr->post();
        m_repr->mergeChangeLog();
    }
    for (const auto &[field, edit] : m_edits)
        edit->setText(m_repr->fieldByName(field)->asString());
    // The version read here goes with every later edit call, so that the server can refuse a save
    // over a newer row.
    m_version = m_repr->fieldByName(QStringLiteral("LastUpdated"))->value();
    m_caName->setText(m_repr->fieldByName(QStringLiteral("CAName"))->asString());
    // The panel shows only in the full form and when the row has a contractor; validate checks the
    // contractor name only while the panel is visible.
    m_caPanel->setVisible(m_full &&
                          !m_repr->fieldByName(QStringLiteral("id_ContrAgent"))->isNull());
    m_addr->setPlainText(m_repr->fieldByName(QStringLiteral("Addr"))->asString());
    m_descr->setPlainText(m_repr->fieldByName(QStringLiteral("Descr"))->asString());
    m_needSend->setChecked(m_repr->fieldByName(QStringLiteral("NeedSend"))->asBoolean());
    m_disabled->setChecked(m_repr->fieldByName(QStringLiteral("Disabled"))->asBoolean());
    const bool legal = m_repr->fieldByName(QStringLiteral("isJur"))->asBoolean();
    m_type->setCurrentIndex(legal ? 0 : 1);
    // setLegal is also called directly because setCurrentIndex emits no change signal when the
    // index is already right, which would leave the edits' enabled state unset.
    setLegal(legal);
    if (m_group) {
        // A new representative takes the given group; an existing one takes its stored group.
        fillGroups(isNew() ? group : m_repr->fieldByName(QStringLiteral("id_Repr_Group"))->value());
    }
}

void TfReprProp::fillGroups(const QVariant &group)
{
    m_group->clear();
    ClientDataSet groups;
    groups.setConnection(&DM->connection());
    groups.setProviderName(QStringLiteral("dsReprGroup"));
    groups.addParam(QStringLiteral("@id_business"), FieldType::Integer, m_business);
    // The user parameter is added only when the representatives tree kind says so.
    if (groupTreeTraits(GroupTreeKind::Representatives).passesUser)
        groups.addParam(QStringLiteral("@id_User"), FieldType::Integer, DM->id_User);
    groups.open();
    for (groups.first(); !groups.eof(); groups.next()) {
        m_group->addItem(groups.fieldByName(QStringLiteral("Name"))->asString(),
                         groups.fieldByName(QStringLiteral("id_Group"))->value());
    }
    // A Null group leaves nothing selected, and so does a group missing from the list, since
    // findData then returns -1.
    m_group->setCurrentIndex(group.isNull() ? -1 : m_group->findData(group));
}

QVariant TfReprProp::contractorId() const
{
    return m_repr->fieldByName(QStringLiteral("id_ContrAgent"))->value();
}

QString TfReprProp::caption() const
{
    if (isNew())
        return QStringLiteral("Новый представитель");
    QString name = m_repr->fieldByName(QStringLiteral("Name"))->asString();
    if (!m_repr->fieldByName(QStringLiteral("isJur"))->asBoolean()) {
        name.clear();
        // For a natural person each part is followed by a space: last name "L", first name "F", an
        // empty middle name and id 12 give "L F  , код 12".
        for (const char *part : {"LastName", "FirstName", "MiddleName"})
            name += m_repr->fieldByName(QString::fromLatin1(part))->asString() + QLatin1Char(' ');
    }
    return name + QStringLiteral(", код ") + m_id.toString();
}

void TfReprProp::chooseContractor()
{
    TSelectedObj selected;
    selected.ObjId = contractorId();
    // When the selection is cancelled, the row and the panel stay as they were.
    if (!SelectContractor(selected, m_business, -1, false, this))
        return;
    writeIfChanged(*m_repr, QStringLiteral("id_ContrAgent"), selected.ObjId);
    writeIfChanged(*m_repr, QStringLiteral("CAName"), selected.ObjName);
    m_repr->post();
    m_caName->setText(selected.ObjName);
}

void TfReprProp::writeControls()
{
    // Validation and saving read the row rather than the controls, so every control is copied back
    // first.
    for (const auto &[field, edit] : m_edits)
        writeIfChanged(*m_repr, field, blankToNull(edit->text()));
    writeIfChanged(*m_repr, QStringLiteral("isJur"), isLegal());
    writeIfChanged(*m_repr, QStringLiteral("Addr"), blankToNull(m_addr->toPlainText()));
    writeIfChanged(*m_repr, QStringLiteral("Descr"), blankToNull(m_descr->toPlainText()));
    writeIfChanged(*m_repr, QStringLiteral("NeedSend"), m_needSend->isChecked());
    writeIfChanged(*m_repr, QStringLiteral("Disabled"), m_disabled->isChecked());
    m_repr->post();
}

bool TfReprProp::validate()
{
    writeControls();
    QLineEdit *missing = nullptr;
    QString text;
    // The contractor is required only while its panel is visible, that is in the full form for a
    // representative that has a contractor.
    if (!m_caPanel->isHidden() && m_caName->text().trimmed().isEmpty()) {
        missing = m_caName;
        text = QStringLiteral("Не введено название контрагента.");
    } else if (isLegal() && edit(QStringLiteral("Name"))->text().trimmed().isEmpty()) {
        missing = edit(QStringLiteral("Name"));
        text = QStringLiteral("Не введено наименование");
    } else if (!isLegal() &&
               std::all_of(naturalNames.begin(), naturalNames.end(), [this](const QString &name) {
                   return edit(name)->text().trimmed().isEmpty();
               })) {
        missing = edit(QStringLiteral("LastName"));
        text = QStringLiteral("Не введены фамилия, имя и отчество. Заполните хотя бы одно из "
                              "этих полей.");
    }
    if (missing) {
        Dialogs::error(this, QStringLiteral("Введены не все данные"), text);
        missing->setFocus();
        return false;
    }
    // A new representative has nothing to compare, so no confirmation is asked.
    if (isNew())
        return true;
    QStringList list;
    const std::pair<const char *, const char *> watched[] = {{"Name", "Наименование"},
                                                             {"Disabled", "Заблокировать"},
                                                             {"Addr", "адрес"},
                                                             {"Descr", "описание"}};
    for (const auto &[field, label] : watched) {
        ListFieldChange(*m_repr, QString::fromLatin1(field), QString::fromUtf8(label),
                        QStringLiteral("0.##"), QByteArray(field) == "Name", list);
    }
    // The contact and comment pages add their own changes to the same list.
    if (m_details)
        m_details->listChanges(list);
    // With no listed change the dialog closes without a question.
    return list.isEmpty() || Dialogs::question(this, QStringLiteral("Подтвердите изменения"),
                                               QStringLiteral("Были изменены следующие данные:\n") +
                                                   list.join(QLatin1Char('\n')));
}

bool TfReprProp::save()
{
    WaitCursor wait;
    // The new representative's id is written into m_id before the details are saved, so a failed
    // save has to put back the old id (-1) to leave the window treating it as new.
    const QVariant previousId = m_id;
    ServerConnection &connection = DM->connection();
    // A refusal leaves the representative as it was before OK (new: still without an id).
    try {
        if (SaveInServerTransaction(connection, [&] { return saveRepresentative(connection); })) {
            // The next save from this window starts from what it saved.
            ClientDataSet stored;
            stored.setConnection(&connection);
            stored.setProviderName(QStringLiteral("dsReprProp"));
            stored.addParam(QStringLiteral("@id_Repr"), FieldType::Integer, m_id);
            stored.open();
            // If the reread finds no row, m_version becomes Null.
            m_version = stored.isEmpty()
                            ? QVariant()
                            : stored.fieldByName(QStringLiteral("LastUpdated"))->value();
            return true;
        }
    } catch (...) {
        m_id = previousId;
        throw;
    }
    m_id = previousId;
    return false;
}

bool TfReprProp::saveRepresentative(ServerConnection &connection)
{
    auto value = [this](const char *name) {
        return m_repr->fieldByName(QString::fromLatin1(name))->value();
    };
    const bool legal = isLegal();
    // A legal person has one name, a natural person three; the other kind goes as Null.
    auto legalOnly = [&](const char *name) { return legal ? value(name) : QVariant(); };
    auto naturalOnly = [&](const char *name) { return legal ? QVariant() : value(name); };
    // This order (type, legal name, first, middle and last name, currency, blocked, address,
    // description) is shared by all four server calls below.
    const QVariantList person{legal,
                              legalOnly("Name"),
                              naturalOnly("FirstName"),
                              naturalOnly("MiddleName"),
                              naturalOnly("LastName"),
                              value("Id_Currency"),
                              m_disabled->isChecked(),
                              value("Addr"),
                              value("Descr")};
    // Short form: an edit sends id, person, group and version, and succeeds only on 1; an add
    // sends person, business and group, and gets back the new id, where 0 or less means failure.
    if (!m_full) {
        const QVariant group = m_group->currentIndex() < 0 ? QVariant() : m_group->currentData();
        if (!isNew()) {
            QVariantList args = QVariantList{m_id} + person + QVariantList{group, m_version};
            return connection.call(QStringLiteral("ReprEdit_Vesk"), args).toInt() == 1;
        }
        QVariantList args = person + QVariantList{m_business, group};
        const QVariant id = connection.call(QStringLiteral("ReprAdd_Vesk"), args);
        if (id.toLongLong() <= 0)
            return false;
        m_id = id;
        return true;
    }
    const QVariant contractor = value("id_ContrAgent");
    const QVariantList tail{value("NeedSend"),   value("BIK"),  value("Bank"), value("AccName"),
                            value("CorAccNAme"), value("OKPO"), value("INN"),  value("KPP")};
    if (isNew()) {
        // The business is sent only for a representative without a contractor; otherwise the slot
        // goes as Null.
        QVariantList args = QVariantList{contractor} + person +
                            QVariantList{contractor.isNull() ? m_business : QVariant()} + tail;
        const QVariant id = connection.call(QStringLiteral("ReprAdd"), args);
        if (id.toLongLong() <= 0)
            return false;
        m_id = id;
    } else {
        QVariantList args =
            QVariantList{m_id, contractor} + person + tail + QVariantList{m_version};
        if (connection.call(QStringLiteral("ReprEdit"), args).toInt() != 1)
            return false;
    }
    // The contacts and comments are saved under the final id, a new one included, in the same
    // transaction, and their result decides the save.
    return m_details->apply(m_id.toLongLong());
}

} // namespace vesk
