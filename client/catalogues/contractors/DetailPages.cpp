/*
 * Builds the contacts and comments tabs of an owner's dialog, each a read-only grid over its own
 * ClientDataSet with a create, edit and delete toolbar. Both datasets take one integer param named
 * after the link field. open loads them for an owner, and editing posts into them locally.
 * listChanges reports pending updates, and apply sends them with the owner's id. Edits go through
 * the separate contact and comment dialogs and touch the dataset only after OK.
 */
#include "DetailPages.h"

#include "CAContact.h"
#include "ClientDataSet.h"
#include "Comment.h"
#include "CommentRowsDelegate.h"
#include "DataSetTools.h"
#include "Dialogs.h"
#include "VeskApplication.h"
#include "VeskGrid.h"
#include "uDM.h"

#include <QAction>
#include <QHeaderView>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace vesk {

namespace {

// The comment dialog cuts its text to this many characters.
constexpr int CommentLength = 255;

} // namespace

DetailPages::DetailPages(const QString &contactsProvider, const QString &commentsProvider,
                         const QString &linkField, QTabWidget *tabs)
    : QObject(tabs), m_linkField(linkField), m_tabs(tabs)
{
    m_contacts = dataSet(contactsProvider);
    m_comments = dataSet(commentsProvider);

    m_contactGrid = new VeskGrid(tabs);
    m_contactGrid->setObjectName(QStringLiteral("dbgContact"));
    m_contactGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_contactGrid->setDataSet(m_contacts,
                              {{QStringLiteral("FIO"), QStringLiteral("Контактное лицо")},
                               {QStringLiteral("Post"), QStringLiteral("Должность")},
                               {QStringLiteral("Phone"), QStringLiteral("Телефон")},
                               {QStringLiteral("email"), QStringLiteral("e-mail")}});
    addPage(QStringLiteral("Контакты"), m_contactGrid,
            toolBar(
                m_contacts, [this](bool create) { editContact(create); },
                QStringLiteral("Удалить контактную информацию?")));

    m_commentGrid = new VeskGrid(tabs);
    m_commentGrid->setObjectName(QStringLiteral("dbgComment"));
    m_commentGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_commentGrid->setWordWrap(true);
    m_commentGrid->setDataSet(m_comments,
                              {{CommentRowsDelegate::RecordNumberColumn, QStringLiteral("№№")},
                               {QStringLiteral("Comment"), QStringLiteral("Комментарий")}});
    // Column 0 is the record number column, sized to fit its caption and a three-digit number.
    m_commentGrid->setColumnWidth(
        0, m_commentGrid->fontMetrics().horizontalAdvance(QStringLiteral("№№ 999")));
    m_commentGrid->setItemDelegate(new CommentRowsDelegate(m_comments, m_commentGrid));
    // A long comment wraps, and its row grows to show all of it.
    m_commentGrid->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    addPage(QStringLiteral("Комментарии"), m_commentGrid,
            toolBar(
                m_comments, [this](bool create) { editComment(create); },
                QStringLiteral("Удалить комментарий?")));

    // A double click edits the current row, through runGuarded like the toolbar commands.
    connect(m_contactGrid, &QAbstractItemView::doubleClicked, this,
            [this] { runGuarded([this] { editContact(false); }); });
    connect(m_commentGrid, &QAbstractItemView::doubleClicked, this,
            [this] { runGuarded([this] { editComment(false); }); });
}

ClientDataSet *DetailPages::dataSet(const QString &provider)
{
    auto *rows = new ClientDataSet(this);
    rows->setObjectName(provider);
    // Without DM the dataset is built with no connection.
    if (DM)
        rows->setConnection(&DM->connection());
    rows->setProviderName(provider);
    // The param name is the link field with an @ in front; open fills it with the owner's id.
    rows->addParam(QLatin1Char('@') + m_linkField, FieldType::Integer);
    return rows;
}

void DetailPages::addPage(const QString &title, VeskGrid *grid, QToolBar *tools)
{
    auto *page = new QWidget(m_tabs);
    auto *layout = new QVBoxLayout(page);
    grid->setParent(page);
    tools->setParent(page);
    layout->addWidget(tools);
    layout->addWidget(grid);
    m_tabs->addTab(page, title);
}

QToolBar *DetailPages::toolBar(ClientDataSet *rows, const std::function<void(bool)> &edit,
                               const QString &deleteQuestion)
{
    auto *tools = new QToolBar(m_tabs);
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto *create = tools->addAction(QStringLiteral("Создать"));
    auto *change = tools->addAction(QStringLiteral("Редактировать"));
    auto *remove = tools->addAction(QStringLiteral("Удалить"));
    // Create stays enabled at all times; only edit and delete depend on the rows.
    connect(create, &QAction::triggered, this, [edit] { runGuarded([edit] { edit(true); }); });
    connect(change, &QAction::triggered, this, [edit] { runGuarded([edit] { edit(false); }); });
    connect(remove, &QAction::triggered, this, [this, rows, deleteQuestion] {
        runGuarded([this, rows, deleteQuestion] { deleteRow(rows, deleteQuestion); });
    });
    // Edit and delete are enabled only while the dataset is open and holds a row; update runs on
    // reset, insert and removal, and once right away, so the toolbar starts in step with the
    // dataset.
    auto update = [rows, change, remove] {
        const bool filled = rows->isActive() && !rows->isEmpty();
        change->setEnabled(filled);
        remove->setEnabled(filled);
    };
    connect(rows, &ClientDataSet::reset, this, update);
    connect(rows, &ClientDataSet::rowInserted, this, update);
    connect(rows, &ClientDataSet::rowRemoved, this, update);
    update();
    return tools;
}

void DetailPages::open(const QVariant &ownerId)
{
    // Each dataset is closed before its param changes and then reopened, so it reads the rows of
    // the new owner.
    for (ClientDataSet *rows : {m_contacts, m_comments}) {
        rows->close();
        rows->setParamValue(QLatin1Char('@') + m_linkField, ownerId);
        rows->open();
    }
}

void DetailPages::listChanges(QStringList &list)
{
    // Posting first makes a row still being edited count as a pending update.
    m_comments->post();
    m_contacts->post();
    if (m_comments->updatesPending())
        list.append(QStringLiteral("изменены комментарии"));
    if (m_contacts->updatesPending())
        list.append(QStringLiteral("изменены контактные данные"));
}

bool DetailPages::apply(qint64 ownerId)
{
    bool saved = true;
    for (ClientDataSet *rows : {m_comments, m_contacts}) {
        rows->post();
        const bool pending = rows->updatesPending();
        // Comments are applied before contacts and both are posted, but once one fails, && skips
        // ApplyDataSet for the rest.
        saved = saved && ApplyDataSet(*rows, m_linkField, ownerId, pending);
    }
    return saved;
}

void DetailPages::editComment(bool create)
{
    // Editing needs a current row; create starts from type 0 and an empty text.
    if (!create && m_comments->isEmpty())
        return;
    int type = create ? 0 : m_comments->fieldByName(QStringLiteral("CommentType"))->asInteger();
    QString text =
        create ? QString() : m_comments->fieldByName(QStringLiteral("Comment"))->asString();
    if (!EditComment(type, text, CommentLength, m_tabs))
        return;
    // The row is appended or put into edit only after OK, so a cancelled dialog leaves the dataset
    // untouched.
    if (create)
        m_comments->append();
    else
        m_comments->edit();
    m_comments->fieldByName(QStringLiteral("CommentType"))->setValue(type);
    m_comments->fieldByName(QStringLiteral("Comment"))->setValue(text);
    // Each write stamps the current user's id on the comment.
    m_comments->fieldByName(QStringLiteral("id_User"))->setValue(DM->id_User);
    m_comments->post();
}

void DetailPages::editContact(bool create)
{
    if (!create && m_contacts->isEmpty())
        return;
    // Names are matched to the contact's entries by index; the read loop stops at once when
    // creating, so a new contact starts blank.
    static const char *const fields[] = {"FIO", "Post", "Phone", "email"};
    TContact contact;
    for (size_t i = 0; i < contact.size() && !create; ++i)
        contact[i] = m_contacts->fieldByName(QString::fromLatin1(fields[i]))->asString();
    if (!EditContact(contact, m_tabs))
        return;
    if (create)
        m_contacts->append();
    else
        m_contacts->edit();
    for (size_t i = 0; i < contact.size(); ++i)
        m_contacts->fieldByName(QString::fromLatin1(fields[i]))->setValue(contact[i]);
    m_contacts->post();
}

void DetailPages::deleteRow(ClientDataSet *rows, const QString &question)
{
    // An empty dataset is left alone without asking.
    if (rows->isEmpty() ||
        !Dialogs::question(m_tabs, QStringLiteral("Подтвердите удаление"), question)) {
        return;
    }
    rows->deleteRecord();
}

QVariant blankToNull(const QString &text)
{
    // "  " becomes Null, while " a " is returned as it is, untrimmed.
    return text.trimmed().isEmpty() ? QVariant() : QVariant(text);
}

void writeIfChanged(ClientDataSet &rows, const QString &fieldName, const QVariant &value)
{
    Field *field = rows.fieldByName(fieldName);
    // Both the value and its null-ness must match to skip; the row is put into edit but not posted
    // here.
    if (field->value() == value && field->isNull() == value.isNull())
        return;
    rows.edit();
    field->setValue(value);
}

} // namespace vesk
