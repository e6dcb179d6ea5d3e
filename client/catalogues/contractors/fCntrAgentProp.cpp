/*
 * Edits one contractor: its own row from dsCAProp, the contact and comment pages, and its
 * representatives. load opens the row, prefilling a new one, and fills the controls. validate
 * writes the controls back into the row, checks the name with the server and asks the user to
 * confirm the listed changes. save then adds or edits the contractor and applies the detail pages
 * inside one server transaction, and rereads the row's version for the next save. The detail
 * grids' layouts are kept under the owning form's key.
 */
#include "fCntrAgentProp.h"

#include "ClientDataSet.h"
#include "DataSetTools.h"
#include "DetailPages.h"
#include "Dialogs.h"
#include "FrameLayoutKeeper.h"
#include "GridLayout.h"
#include "ServerConnection.h"
#include "ServerTransaction.h"
#include "VeskGrid.h"
#include "WaitCursor.h"
#include "fCAGroupSelect.h"
#include "fReprList.h"
#include "uDM.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vesk {

namespace {

// Builds a rows set keyed by @id_ContrAgent. It is bound to the application's connection only when
// DM exists.
ClientDataSet *detailSet(const QString &provider, QObject *parent)
{
    auto *rows = new ClientDataSet(parent);
    rows->setObjectName(provider);
    if (DM)
        rows->setConnection(&DM->connection());
    rows->setProviderName(provider);
    rows->addParam(QStringLiteral("@id_ContrAgent"), FieldType::Integer);
    return rows;
}

} // namespace

TfCntrAgentProp::TfCntrAgentProp(QWidget *parent) : QWidget(parent)
{
    m_contractor = detailSet(QStringLiteral("dsCAProp"), this);

    m_tabs = new QTabWidget(this);
    auto *props = new QWidget(m_tabs);
    auto *form = new QFormLayout(props);
    m_name = new QLineEdit(props);
    m_name->setObjectName(QStringLiteral("edName"));
    m_name->setMaxLength(50);
    m_showInRoot = new QCheckBox(QStringLiteral("Отображать в первом уровне баланса"), props);
    m_showInRoot->setObjectName(QStringLiteral("cbShowInRoot"));
    // Contractors are blocked elsewhere; the flag only travels with the row.
    m_disabled = new QCheckBox(QStringLiteral("Удалить"), props);
    m_disabled->setObjectName(QStringLiteral("cbDisabled"));
    m_disabled->setVisible(false);
    m_group = new TfCAGroupSelect(props);
    m_addr = new QPlainTextEdit(props);
    m_addr->setObjectName(QStringLiteral("mmAddr"));
    m_descr = new QPlainTextEdit(props);
    m_descr->setObjectName(QStringLiteral("mmDescr"));
    form->addRow(QStringLiteral("Наименование"), m_name);
    form->addRow(m_showInRoot);
    form->addRow(m_disabled);
    form->addRow(m_group);
    form->addRow(QStringLiteral("Адрес"), m_addr);
    form->addRow(QStringLiteral("Описание"), m_descr);
    m_tabs->addTab(props, QStringLiteral("Свойства"));

    m_details = new DetailPages(QStringLiteral("dsCAContact"), QStringLiteral("dsCAComment"),
                                QStringLiteral("id_ContrAgent"), m_tabs);
    m_representatives = new TfReprList(m_tabs);
    m_representatives->setObjectName(QStringLiteral("fReprList1"));
    m_tabs->addTab(m_representatives, QStringLiteral("Представители"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);

    // Each grid's layout goes to the frame's key followed directly by the grid's name.
    const QList<VeskGrid *> grids{m_details->contactGrid(), m_details->commentGrid()};
    m_layout = std::make_unique<FrameLayoutKeeper>(
        this, [this] { return OwnerFormKey(this, QStringLiteral("TfCntrAgentProp")); },
        [grids](const QString &key) {
            for (VeskGrid *grid : grids)
                RestoreGridLayout(grid, key + grid->objectName());
        },
        [grids](const QString &key) {
            for (VeskGrid *grid : grids)
                SaveGridLayout(grid, key + grid->objectName());
        });
}

TfCntrAgentProp::~TfCntrAgentProp() = default;

void TfCntrAgentProp::load(const QVariant &id, const QVariant &business, bool isOwn,
                           const QVariant &group)
{
    m_id = id;
    m_givenBusiness = business;
    // Closing first makes open rerun the query with the new id, even if the set was already open.
    m_contractor->close();
    m_contractor->setParamValue(QStringLiteral("@id_ContrAgent"), id);
    m_contractor->open();
    m_details->open(id);
    if (isNew()) {
        // A new row gets its defaults plus the given business, group and is-own flag.
        // mergeChangeLog follows post, so these values form the row's starting state.
        m_contractor->edit();
        m_contractor->fieldByName(QStringLiteral("Disabled"))->setValue(false);
        m_contractor->fieldByName(QStringLiteral("ShowInRoot"))->setValue(false);
        m_contractor->fieldByName(QStringLiteral("isOwn"))->setValue(isOwn);
        m_contractor->fieldByName(QStringLiteral("id_business"))->setValue(business);
        m_contractor->fieldByName(QStringLiteral("id_CAGroup"))->setValue(group);
        m_contractor->post();
        m_contractor->mergeChangeLog();
    }
    auto value = [this](const char *name) {
        return m_contractor->fieldByName(QString::fromLatin1(name));
    };
    // LastUpdated is kept as the version that ContrAgentEdit receives.
    m_version = value("LastUpdated")->value();
    m_name->setText(value("Name")->asString());
    m_showInRoot->setChecked(value("ShowInRoot")->asBoolean());
    m_disabled->setChecked(value("Disabled")->asBoolean());
    m_addr->setPlainText(value("Addr")->asString());
    m_descr->setPlainText(value("Descr")->asString());
    // Group choices are limited to the contractor's business.
    m_group->setBusiness(isNew() ? business : value("id_business")->value());
    m_group->setGroup(value("id_CAGroup")->value());
    // A new contractor (-1) has no representatives yet, and none can be created for it.
    m_representatives->OpenReprList(QVariant(), id, true, false, this->business(), QVariant());
}

QVariant TfCntrAgentProp::business() const
{
    // A new contractor has no stored business yet, so the one given to load is used.
    return isNew() ? m_givenBusiness
                   : m_contractor->fieldByName(QStringLiteral("id_business"))->value();
}

QString TfCntrAgentProp::caption() const
{
    if (isNew()) {
        return QStringLiteral("Новый контрагент - бизнес \"") +
               DM->BusinessNameByID(m_givenBusiness) + QLatin1Char('"');
    }
    // For example, a contractor named Alfa with id 42 is captioned "Alfa, код 42".
    return m_contractor->fieldByName(QStringLiteral("Name"))->asString() +
           QStringLiteral(", код ") + m_id.toString();
}

void TfCntrAgentProp::writeControls()
{
    auto put = [this](const char *name, const QVariant &value) {
        writeIfChanged(*m_contractor, QString::fromLatin1(name), value);
    };
    put("Name", m_name->text());
    put("ShowInRoot", m_showInRoot->isChecked());
    put("Disabled", m_disabled->isChecked());
    // A special node given as the group stays as it is until a real group is chosen.
    const QVariant group = m_group->group();
    const QVariant stored = m_contractor->fieldByName(QStringLiteral("id_CAGroup"))->value();
    const auto noGroup = [](const QVariant &id) { return id.isNull() || id.toLongLong() < 0; };
    // For example, a stored Null and a chosen -2 both count as no group, so nothing is written. A
    // stored 7 and a chosen -1 writes -1 together with the name.
    if (!(noGroup(group) && noGroup(stored))) {
        put("id_CAGroup", group);
        put("CAGroupName", blankToNull(m_group->groupName()));
    }
    put("Addr", blankToNull(m_addr->toPlainText()));
    put("Descr", blankToNull(m_descr->toPlainText()));
    // Posting ends the edit, so changes() and save read the written values.
    m_contractor->post();
}

QStringList TfCntrAgentProp::changes()
{
    struct Change
    {
        const char *field;
        const char *label;
        bool detailed;
    };
    // Fields whose changes are reported. CurrencyName and BusinessName are watched, although no
    // control here edits them.
    static const Change watched[] = {{"Name", "Наименование", true},
                                     {"Disabled", "Заблокировать", false},
                                     {"ShowInRoot", "Отображать в первом уровне баланса", false},
                                     {"CurrencyName", "Валюта", true},
                                     {"BusinessName", "Бизнес", true},
                                     {"CAGroupName", "Группа", true},
                                     {"Addr", "адрес", false},
                                     {"Descr", "описание", false}};
    QStringList list;
    for (const Change &change : watched) {
        ListFieldChange(*m_contractor, QString::fromLatin1(change.field),
                        QString::fromUtf8(change.label), QStringLiteral("0.##"), change.detailed,
                        list);
    }
    // Changes on the contact and comment pages are appended after the row's own.
    m_details->listChanges(list);
    return list;
}

bool TfCntrAgentProp::validate()
{
    // The controls are written first, so both the name check and the change list see what was
    // typed.
    writeControls();
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        Dialogs::error(this, QStringLiteral("Введены не все данные"),
                       QStringLiteral("Не введено наименование"));
        m_name->setFocus();
        return false;
    }
    QVariantList args{business(), name, m_id};
    // The server gets the business, the trimmed name and the contractor's own id; a result of -1
    // means the name is already taken.
    if (DM->connection().call(QStringLiteral("UN_Check_CA_ContrAgent"), args).toInt() == -1) {
        Dialogs::error(this, QStringLiteral("Такое название категории уже существует"),
                       QStringLiteral("Контрагент с таким названием уже существует. Измените его"));
        m_name->setFocus();
        return false;
    }
    // A new contractor skips the confirmation.
    if (isNew())
        return true;
    const QStringList list = changes();
    // An empty change list passes without asking; otherwise the user's answer decides.
    return list.isEmpty() || Dialogs::question(this, QStringLiteral("Подтвердите изменения"),
                                               QStringLiteral("Были изменены следующие данные:\n") +
                                                   list.join(QLatin1Char('\n')));
}

bool TfCntrAgentProp::save()
{
    WaitCursor wait;
    const QVariant previousId = m_id;
    auto field = [this](const char *name) {
        return m_contractor->fieldByName(QString::fromLatin1(name))->value();
    };
    // The group is read from the row, where writeControls put it. A negative id such as -2 for the
    // full list is sent as Null.
    const QVariant groupValue = field("id_CAGroup");
    // The special nodes of the group tree are no group.
    const QVariant group =
        groupValue.isNull() || groupValue.toLongLong() < 0 ? QVariant() : groupValue;
    const QVariant addr = blankToNull(m_addr->toPlainText());
    const QVariant descr = blankToNull(m_descr->toPlainText());
    ServerConnection &connection = DM->connection();
    const auto write = [&] {
        if (isNew()) {
            QVariantList args{m_name->text().trimmed(), business(), group, field("isOwn"),
                              field("Id_Currency"),     addr,       descr, field("ShowInRoot")};
            const QVariant id = connection.call(QStringLiteral("ContrAgentAdd"), args);
            // ContrAgentAdd returns the new id; zero or less counts as a refusal, and no detail
            // page is applied.
            if (id.toLongLong() <= 0)
                return false;
            m_id = id;
        } else {
            QVariantList args{m_id,           m_name->text().trimmed(), business(),           group,
                              field("isOwn"), field("Disabled"),        field("Id_Currency"), addr,
                              descr,          field("ShowInRoot"),      m_version};
            // Any result other than 1 refuses the edit; the version sent lets the server compare
            // with the row that was loaded.
            if (connection.call(QStringLiteral("ContrAgentEdit"), args).toInt() != 1)
                return false;
        }
        // The detail pages are applied with the contractor's id, which is the new id for a new
        // contractor, inside the same transaction.
        return m_details->apply(m_id.toLongLong());
    };
    // A refusal leaves the contractor as it was before OK (a new one still without an id).
    bool saved = false;
    try {
        saved = SaveInServerTransaction(connection, write);
    } catch (...) {
        // m_id may already hold the new id when the transaction fails later, so it is put back
        // before the exception continues.
        m_id = previousId;
        throw;
    }
    if (!saved) {
        m_id = previousId;
        return false;
    }
    // The next save from this window starts from what it saved.
    ClientDataSet stored;
    stored.setConnection(&connection);
    stored.setProviderName(QStringLiteral("dsCAProp"));
    stored.addParam(QStringLiteral("@id_ContrAgent"), FieldType::Integer, m_id);
    // The saved row is reread into a separate set, so m_version matches the server. An empty
    // result leaves the version Null.
    stored.open();
    m_version =
        stored.isEmpty() ? QVariant() : stored.fieldByName(QStringLiteral("LastUpdated"))->value();
    return true;
}

} // namespace vesk
