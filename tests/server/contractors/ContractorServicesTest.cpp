// The contractor and representative services against the demo data set: groups, contractors,
// representatives, their contacts and comments, the transaction of a dialog's save, deletes
// refused while operations need the representative, and the rights refusals.
#include "BackendTestMain.h"
#include "InProcessServer.h"
#include "VeskError.h"

#include <QStringList>
#include <memory>

using namespace vesk;
using vesk::test::InProcessServer;
using vesk::test::InProcessSession;
using vesk::test::TestDatabase;

namespace {

// The exact refusal each change by the "reader" login expects. The "no right to change" row
// repeats it once per step, so its count there must follow the number of steps.
const QString NoRight = QStringLiteral("У вас нет прав на операцию \"Справочники\"");
// The marker that resolved() swaps for the last new id. Only a QString with exactly this text is
// replaced; numbers and other strings pass through unchanged.
const QString NewId = QStringLiteral("$new");

// A method call, or with a delta the changes applied to the provider of that name with its
// parameters (those it was opened with). The text "$new" stands for the id the last adding
// call answered, in arguments and delta values.
struct Step
{
    // For a call this is the method name. For a delta it is the provider whose rows applyUpdates
    // changes.
    QString name;
    // Arguments are used only when delta is empty; a step with changes ignores them.
    QVariantList args;
    // An empty delta is what makes runSteps treat the step as a method call, even when name is a
    // provider.
    QList<DeltaRow> delta;
    // Provider parameters for applyUpdates, each sent as an Integer. When they are left empty, no
    // parameters are passed at all.
    QVariantMap params;
};

// An insert carries only new values. Its old-value map stays empty.
DeltaRow insertRow(const QVariantMap &values)
{
    return {DeltaRow::Kind::Insert, {}, values};
}

// The old map identifies the row, and changed holds only the fields to write. For example, the
// contacts row passes id_Contact 1 with Post and email.
DeltaRow updateRow(const QVariantMap &old, const QVariantMap &changed)
{
    return {DeltaRow::Kind::Update, old, changed};
}

// A delete needs only the key fields in the old map, for example {{"id_Contact", 2}}.
DeltaRow deleteRow(const QVariantMap &old)
{
    return {DeltaRow::Kind::Delete, old, {}};
}

// Both an invalid and a null QVariant print as "null", so a missing column and a database null
// read alike in expected text.
QString valueText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("null");
    // Doubles and other types use QVariant::toString, unlike the fixed two-decimal form in the
    // catalogue helpers.
    return value.toString();
}

// If no adding call has succeeded yet, lastNew is an invalid QVariant, so "$new" becomes a null
// value.
QVariant resolved(const QVariant &value, const QVariant &lastNew)
{
    return value.metaType().id() == QMetaType::QString && value.toString() == NewId ? lastNew
                                                                                    : value;
}

// Runs the steps in one session transaction: each gives "new" for a fresh id, the result,
// "ok" for applied changes or the refusal's message.
QStringList runSteps(InProcessSession &session, const QList<Step> &steps, QVariant &lastNew)
{
    // Results keep step order, one entry per step, so the expected text lines up with the step
    // list.
    QStringList results;
    for (const Step &step : steps) {
        try {
            // Call branch: the arguments are resolved first, so "$new" can stand for an id
            // answered by an earlier step in the same run.
            if (step.delta.isEmpty()) {
                QVariantList args;
                for (const QVariant &arg : step.args)
                    args.append(resolved(arg, lastNew));
                const QVariant result = session.connection->call(step.name, args);
                // The id counts as fresh only when the method name contains "Add" and the answer
                // is positive. A refused ReprAdd answering -1 therefore prints "-1" and leaves
                // lastNew on the earlier id.
                const bool isNew =
                    step.name.contains(QStringLiteral("Add")) && result.toLongLong() > 0;
                // lastNew advances only on a fresh id. In the short-dialog row, the first
                // ReprAdd_Vesk answers -1 and the second answers new, so both later edits target
                // the second one.
                if (isNew)
                    lastNew = result;
                results.append(isNew ? QStringLiteral("new") : valueText(result));
                // Skips the delta branch, which would otherwise also apply an empty change list.
                continue;
            }
            // The delta is copied so the test data stays untouched for another backend's run.
            QList<DeltaRow> delta = step.delta;
            // Only newValues are resolved. Old values are used as given, so "$new" in an old map
            // stays the literal text.
            for (DeltaRow &row : delta) {
                for (QVariant &value : row.newValues)
                    value = resolved(value, lastNew);
            }
            QList<Param> params;
            // QVariantMap iterates in key order, so parameters arrive sorted by name, not in the
            // order the row listed them.
            for (auto it = step.params.cbegin(); it != step.params.cend(); ++it)
                params.append({it.key(), FieldType::Integer, it.value()});
            const ApplyResult applied = session.connection->applyUpdates(step.name, params, delta);
            QStringList messages;
            for (const ApplyError &error : applied.errors)
                messages.append(error.message);
            // The step reports "ok" only when errorCount is zero. Otherwise it shows each error's
            // message joined by commas, for example "Не введено контактное лицо" for a blank FIO.
            results.append(applied.errorCount == 0 ? QStringLiteral("ok") : messages.join(u','));
        } catch (const VeskError &error) {
            // Only VeskError is caught, so a refusal becomes that step's result and the later
            // steps still run.
            results.append(error.message());
        }
    }
    // The caller owns the transaction. runSteps neither begins nor rolls back anything.
    return results;
}

QList<QVariantList> open(InProcessSession &session, const QString &provider,
                         const QVariantMap &params)
{
    // Every open passes a null @RETURN_VALUE first, then the given parameters in key order, all
    // typed Integer whatever their value is (bool, null or text).
    QList<Param> list{{QStringLiteral("@RETURN_VALUE"), FieldType::Integer, QVariant()}};
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        list.append({it.key(), FieldType::Integer, it.value()});
    // Only the rows are used. Any other part of the provider's answer is discarded.
    return session.connection->openProvider(provider, list).rows;
}

// The chosen columns of every row, a row per line; sorted when the order is the engine's.
QString rowsText(const QList<QVariantList> &rows, const QList<int> &columns, bool sorted)
{
    // row.value(column) gives an invalid QVariant past the row's end, so a missing column prints
    // as "null" and does not crash.
    QStringList lines;
    for (const QVariantList &row : rows) {
        QStringList values;
        for (int column : columns)
            values.append(valueText(row.value(column)));
        lines.append(values.join(u'|'));
    }
    // The sort is a plain string sort of whole lines, so "10|..." comes before "7|...".
    if (sorted)
        lines.sort();
    return lines.join(u'\n');
}

// What a check names, read in the same session: "groups B", "contractors B G" (G: -1 no
// group), "contractor ID", "repr ID", "contacts PROVIDER ID", "comments PROVIDER ID"; ID may
// be "$new".
QString describe(InProcessSession &session, const QString &check, const QVariant &lastNew)
{
    // Missing words come back as empty strings from value(), so a check of one word still
    // resolves.
    const QStringList words = check.split(u' ');
    const QString &kind = words.value(0);
    // The id stays text (for example "1"), unless it was "$new", in which case it is the number
    // answered earlier.
    const QVariant id = resolved(words.value(1), lastNew);
    // Each group is printed as its columns 1 and 2 in the form A(B), for example Оптовики(0) for a
    // group just added. The list is sorted and joined by ", ".
    if (kind == u"groups") {
        QStringList groups;
        for (const QVariantList &row :
             open(session, QStringLiteral("dsCAGroup"), {{QStringLiteral("@id_business"), id}}))
            groups.append(QStringLiteral("%1(%2)").arg(row[1].toString(), row[2].toString()));
        groups.sort();
        return groups.join(QStringLiteral(", "));
    }
    // For "contractors 1 -1", dsCAgent is opened with @id_business "1" and @id_CAGroup "-1".
    // Columns 1 and 7 are printed and sorted, for example "ИП Кузнецов|null".
    if (kind == u"contractors") {
        return rowsText(open(session, QStringLiteral("dsCAgent"),
                             {{QStringLiteral("@id_business"), id},
                              {QStringLiteral("@id_CAGroup"), words.value(2)}}),
                        {1, 7}, true);
    }
    // The row keeps its engine order, without sorting, because a property provider opened for one
    // id is expected to return a single row.
    if (kind == u"contractor") {
        return rowsText(
            open(session, QStringLiteral("dsCAProp"), {{QStringLiteral("@id_ContrAgent"), id}}),
            {1, 2, 3, 4, 5, 7, 8, 10, 11, 12}, false);
    }
    // The columns are taken in this shuffled order so the printed line follows the argument order
    // of ReprAdd and ReprEdit, apart from the extra looked-up fields.
    if (kind == u"repr") {
        return rowsText(
            open(session, QStringLiteral("dsReprProp"), {{QStringLiteral("@id_Repr"), id}}),
            {0, 6, 7, 8, 9, 5, 10, 1, 2, 3, 13, 15, 16, 17, 18, 19, 20, 21, 22, 23}, false);
    }
    // Any kind not matched above falls through here as contacts or comments. Word 1 is the
    // provider and word 2 is its owner id.
    const QString provider = words.value(1);
    const QVariant owner = resolved(words.value(2), lastNew);
    // The owner parameter is chosen by provider prefix. For example, "contacts dsReprContact 6"
    // opens with @id_Repr 6, while "comments dsCAComment 3" uses @id_ContrAgent 3.
    const QString ownerParam = provider.startsWith(QStringLiteral("dsCA"))
                                   ? QStringLiteral("@id_ContrAgent")
                                   : QStringLiteral("@id_Repr");
    const QList<QVariantList> rows = open(session, provider, {{ownerParam, owner}});
    // Contacts print columns 2 to 5 and comments print 2, 3 and 5. An owner with no rows gives an
    // empty text, as in the delete row that ends in "; ".
    return kind == u"contacts" ? rowsText(rows, {2, 3, 4, 5}, false)
                               : rowsText(rows, {2, 3, 5}, false);
}

} // namespace

// Needed so QList<Step> can be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(QList<Step>)

class ContractorServicesTest : public QObject
{
    Q_OBJECT

public:
    // The backend is only stored here. The server is built in initTestCase, so every row of every
    // test shares one server.
    explicit ContractorServicesTest(TestDatabase::Backend backend) : m_backend(backend) {}

private Q_SLOTS:
    void initTestCase();
    // The server is released after the last test so its database goes away before the test object
    // does.
    void cleanupTestCase() { m_server.reset(); }
    void changes_data();
    void changes();
    void lists_data();
    void lists();
    void failedSaveLeavesNothing_data();
    void failedSaveLeavesNothing();

private:
    // Every contractor of the demo with its contacts and comments.
    QString snapshot(InProcessSession &session);

    // Chooses the database the InProcessServer is created on.
    TestDatabase::Backend m_backend;
    std::unique_ptr<InProcessServer> m_server;
};

void ContractorServicesTest::initTestCase()
{
    // The server must exist before any logIn. Each test logs in a fresh session per row.
    m_server = std::make_unique<InProcessServer>(m_backend);
    // A user who may work with accounts but not change catalogues.
    m_server->addUser(QStringLiteral("reader"), QStringLiteral("Читатель"), 2);
    // A user who sees the contractors of the first business only.
    m_server->addUser(QStringLiteral("north"), QStringLiteral("Северный"), 3, 1);
}

// Each row logs in, runs its steps in one transaction and appends what the check reads before the
// roll-back, so every row starts from the demo data.
void ContractorServicesTest::changes_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("expected"); // results joined by "; ", then the check's text

    const QVariant null;
    const QString addGroup = QStringLiteral("CAGroup_Add");
    const QString checkGroup = QStringLiteral("UN_Check_CAGroup");
    // Trace: the name is free (1), the padded add answers new, and the same name is then taken
    // (-1), which shows the add trims it. "Поставщики" already exists (-1), and the name is free
    // again in business 2 (1).
    QTest::newRow("group added, taken name refused")
        << "manager"
        << QList<Step>{{checkGroup, {1, "Оптовики", -1}},
                       {addGroup, {1, " Оптовики ", true}},
                       {checkGroup, {1, "Оптовики", -1}},
                       {addGroup, {1, "Поставщики", false}},
                       {checkGroup, {2, "Оптовики", -1}}}
        << "groups 1"
        << "1; new; -1; -1; 1; Оптовики(0), Покупатели(2), Поставщики(2)";
    // The third argument of the check is the group's own id. Checking group 1's own name answers
    // 1, while another group's name answers -1, and so does the edit to it.
    QTest::newRow("group renamed, own name kept, taken name refused")
        << "manager"
        << QList<Step>{{checkGroup, {1, "Поставщики", 1}},
                       {checkGroup, {1, "Покупатели", 1}},
                       {QStringLiteral("CAGroup_Edit"), {1, "Покупатели", true}},
                       {QStringLiteral("CAGroup_Edit"), {1, "Производители", true}},
                       {QStringLiteral("CA_CAGroupGetProp"), {1, null, null, null}}}
        << "groups 1"
        << "1; -1; -1; 1; 1; Покупатели(2), Производители(2)";
    // Deleting group 1 is refused with -1 while it has members. The group just added has none, so
    // its delete answers 1. A blank name gets the missing-name message instead of an id.
    QTest::newRow("group with members kept, empty one deleted")
        << "manager"
        << QList<Step>{{QStringLiteral("CAGroup_Del"), {1}},
                       {addGroup, {1, "Временная", false}},
                       {QStringLiteral("CAGroup_Del"), {NewId}},
                       {addGroup, {1, "  ", false}}}
        << "groups 1"
        << "-1; new; 1; Не введено название; Покупатели(2), Поставщики(2)";
    // The second move answers -1, and the check lists only contractors with no group in business 1
    // (group "-1"), whose column 7 prints "null".
    QTest::newRow("contractors moved between groups")
        << "manager"
        << QList<Step>{{QStringLiteral("ContrAgentSetGrp"), {5, 2}},
                       {QStringLiteral("ContrAgentSetGrp"), {1, 3}},
                       {QStringLiteral("ContrAgentSetGrp"), {4, -1}}}
        << "contractors 1 -1"
        << "1; -1; 1; ИП Кузнецов|null";

    const QString add = QStringLiteral("ContrAgentAdd");
    const QString edit = QStringLiteral("ContrAgentEdit");
    const QString check = QStringLiteral("UN_Check_CA_ContrAgent");
    // The expected line shows the name trimmed, the group -1 and the blank text stored as null,
    // and the description kept.
    QTest::newRow("contractor added without a group")
        << "manager"
        << QList<Step>{{add, {" ООО \"Новый\" ", 1, -1, false, 1, "  ", "Описание", true}}}
        << "contractor $new"
        << "new; ООО \"Новый\"|1|null|false|false|null|1|null|Описание|true";
    // The same name is taken in business 1 (-1) but free in business 2. There the add succeeds,
    // and the new contractor's group 3 reads back as Поставщики.
    QTest::newRow("contractor names unique per business")
        << "manager"
        << QList<Step>{{check, {1, "ООО \"Бумпром\"", -1}},
                       {add, {"ООО \"Бумпром\"", 1, null, false, 1, null, null, false}},
                       {check, {2, "ООО \"Бумпром\"", -1}},
                       {add, {"ООО \"Бумпром\"", 2, 3, false, 2, null, null, false}}}
        << "contractor $new"
        << "-1; -1; 1; new; ООО \"Бумпром\"|2|3|false|false|Поставщики|2|"
           "null|null|false";
    // Renaming contractor 1 to another contractor's name is refused twice. Its own name is
    // accepted, and group -1 then reads back as null.
    QTest::newRow("contractor rename refused, own name accepted")
        << "manager"
        << QList<Step>{{check, {1, "АО \"КраскаСнаб\"", 1}},
                       {edit, {1, "АО \"КраскаСнаб\"", 1, 1, false, false, 1, null, null, true}},
                       {check, {1, "ООО \"Бумпром\"", 1}},
                       {edit, {1, "ООО \"Бумпром\"", 1, -1, true, true, 1, "Адрес", null, false}}}
        << "contractor 1"
        << "-1; -1; 1; 1; ООО \"Бумпром\"|1|null|true|true|null|1|Адрес|null|"
           "false";
    // All three changes answer -1, and contractor 2 reads back exactly as in the demo data.
    QTest::newRow("contractor group of another business refused")
        << "manager"
        << QList<Step>{{add, {"ООО \"Чужая группа\"", 1, 3, false, 1, null, null, false}},
                       {edit, {2, "АО \"КраскаСнаб\"", 1, 4, false, false, 1, null, null, false}},
                       {edit, {2, "АО \"КраскаСнаб\"", 2, 1, false, false, 1, null, null, false}}}
        << "contractor 2"
        << "-1; -1; -1; АО \"КраскаСнаб\"|1|1|false|false|Поставщики|1|"
           "г. Санкт-Петербург, Лиговский пр., д. 40|null|false";
    // "ppp" is refused both without a group and in group 1. Group 2 succeeds, and the check lists
    // group 2 of business 1 with the new contractor among its members.
    QTest::newRow("restricted user creates only in granted groups")
        << "ppp"
        << QList<Step>{{add, {"ИП Новиков", 1, null, false, 1, null, null, false}},
                       {add, {"ИП Новиков", 1, 1, false, 1, null, null, false}},
                       {add, {"ИП Новиков", 1, 2, false, 1, null, null, false}}}
        << "contractors 1 2"
        << "Вы можете создавать контрагентов только в доступных вам группах.; "
           "Вы можете создавать контрагентов только в доступных вам группах.; new; "
           "ИП Кузнецов|Покупатели\nИП Новиков|Покупатели\nООО \"Ромашка\"|Покупатели";

    const QVariantMap contact1{
        {"id_Contact", 1}, {"id_ContrAgent", 1}, {"FIO", "Соколова Ирина Викторовна"}};
    // The first step applies all three changes under @id_ContrAgent 1. The check shows " Орлов "
    // trimmed, the empty email stored as null and contact 2 gone. The second step's blank FIO is
    // refused with its message.
    QTest::newRow("contractor contacts inserted, updated, deleted")
        << "manager"
        << QList<Step>{{QStringLiteral("dsCAContact"),
                        {},
                        {insertRow({{"id_ContrAgent", 1}, {"FIO", " Орлов "}, {"Phone", "123"}}),
                         updateRow(contact1, {{"Post", "Директор"}, {"email", ""}}),
                         deleteRow({{"id_Contact", 2}})},
                        {{"@id_ContrAgent", 1}}},
                       {QStringLiteral("dsCAContact"),
                        {},
                        {insertRow({{"id_ContrAgent", 1}, {"FIO", "  "}})}}}
        << "contacts dsCAContact 1"
        << "ok; Не введено контактное лицо; Соколова Ирина Викторовна|Директор|"
           "+7 495 123-45-67|null\nОрлов|null|123|null";
    // The inserted row asks for id_User 1, yet the check shows 2 in that column for both rows,
    // which matches the test name about the session user. Type 5 and contractor 999 are refused
    // with their own messages.
    QTest::newRow("contractor comments written by the session user")
        << "clerk"
        << QList<Step>{{QStringLiteral("dsCAComment"),
                        {},
                        {insertRow({{"id_ContrAgent", 3},
                                    {"Comment", "Оплатила"},
                                    {"CommentType", 1},
                                    {"id_User", 1}}),
                         updateRow({{"id_comment", 3}}, {{"CommentType", 0}})},
                        {{"@id_ContrAgent", 3}}},
                       {QStringLiteral("dsCAComment"),
                        {},
                        {insertRow({{"id_ContrAgent", 3}, {"Comment", "x"}, {"CommentType", 5}})}},
                       {QStringLiteral("dsCAComment"),
                        {},
                        {insertRow({{"id_ContrAgent", 999}, {"Comment", "x"}})}}}
        << "comments dsCAComment 3"
        << "ok; Неверный тип комментария: 5; Контрагент не найден; "
           "Задержала оплату по счету на две недели|0|2\nОплатила|1|2";
    // The comment delete runs with @id_Repr 5, while the contact insert has no parameters. The
    // check reads only representative 6's contacts.
    QTest::newRow("representative contacts and comments")
        << "manager"
        << QList<Step>{{QStringLiteral("dsReprContact"),
                        {},
                        {insertRow({{"id_Repr", 6}, {"FIO", "Орлова М."}, {"email", "o@x"}})}},
                       {QStringLiteral("dsReprComment"),
                        {},
                        {deleteRow({{"id_comment", 2}})},
                        {{"@id_Repr", 5}}}}
        << "contacts dsReprContact 6"
        << "ok; ok; Орлова М.|null|null|o@x";
    // The contact's id_ContrAgent is "$new", resolved inside runSteps to the contractor added in
    // the same open transaction.
    QTest::newRow("contractor saved with its contacts in the open transaction")
        << "manager"
        << QList<Step>{{add, {"ООО \"Сразу\"", 2, null, false, 2, null, null, false}},
                       {QStringLiteral("dsCAContact"),
                        {},
                        {insertRow({{"id_ContrAgent", NewId}, {"FIO", "Иванов"}})}}}
        << "contacts dsCAContact $new"
        << "new; ok; Иванов|null|null|null";

    // Contractor, legal, name, first, middle, last, currency, blocked, address, description,
    // business, send flag, BIK, bank, account, correspondent account, OKPO, INN, KPP.
    const QString reprAdd = QStringLiteral("ReprAdd");
    // A legal person keeps its name and drops the given first name. " Тверь " is trimmed, "  "
    // becomes null, and contractor 3's name is looked up into the line.
    QTest::newRow("legal representative of a contractor")
        << "manager"
        << QList<Step>{{reprAdd,
                        {3, true, "ООО \"Ромашка-2\"", "Иван", null, null, 1, false, " Тверь ",
                         "  ", null, true, "042809679", "Банк", "4070", "3010", "8765",
                         "6901234567", "690101001"}}}
        << "repr $new"
        << "new; ООО \"Ромашка-2\"|true|null|null|null|3|ООО \"Ромашка\"|false|Тверь|null|true|"
           "null|1|042809679|Банк|4070|3010|8765|6901234567|690101001";
    // A natural person drops the name "не нужно" and keeps the trimmed first and last names.
    // All-blank name fields get the message. The add with contractor 999 answers -1, which leaves
    // "$new" on the first add.
    QTest::newRow("natural representative of a business")
        << "manager"
        << QList<Step>{{reprAdd,
                        {null, false, "не нужно", " Олег ", null, "Попов", 2, false, null, null, 2,
                         false, null, null, null, null, null, "123", null}},
                       {reprAdd,
                        {null, false, null, " ", null, "", 2, false, null, null, 2, false, null,
                         null, null, null, null, null, null}},
                       {reprAdd,
                        {999, true, "ООО", null, null, null, 1, false, null, null, null, true, null,
                         null, null, null, null, null, null}}}
        << "repr $new"
        << "new; Не введены фамилия, имя и отчество. Заполните хотя бы одно из этих полей.; -1; "
           "null|false|Олег|null|Попов|null|null|false|null|null|false|null|2|null|null|null|"
           "null|null|123|null";
    // Switching representative 1 to a natural person clears the name it was given and keeps
    // "Ивановна" in the middle-name column.
    QTest::newRow("representative edited to a natural person")
        << "manager"
        << QList<Step>{{QStringLiteral("ReprEdit"),
                        {1, 1, false, "ООО \"Бумпром\"", null, "Ивановна", null, 1, true, null,
                         "Описание", false, null, null, null, null, null, null, null}}}
        << "repr 1"
        << "1; null|false|null|Ивановна|null|1|ООО \"Бумпром\"|true|null|Описание|false|1|1|"
           "null|null|null|null|null|null|null";
    // Representative 5 moves to contractor 6 and takes up business 2, which is given as an
    // argument. The contractor's name is read back in the line.
    QTest::newRow("representative moved to a contractor of another business")
        << "manager"
        << QList<Step>{{QStringLiteral("ReprEdit"),
                        {5, 6, true, "ООО \"Разовый\"", null, null, null, 2, false, null, null,
                         true, null, null, null, null, null, null, null}}}
        << "repr 5"
        << "1; ООО \"Разовый\"|true|null|null|null|6|ТОО \"Алтын\"|false|null|null|true|null|2|"
           "null|null|null|null|null|null|null";

    // Legal, name, first, middle, last, currency, blocked, address, description, business or
    // id, group.
    QTest::newRow("short dialog adds and edits with groups of the business")
        << "manager"
        << QList<Step>{{QStringLiteral("ReprAdd_Vesk"),
                        {true, "ИП Гость", null, null, null, 1, false, null, null, 1, 3}},
                       {QStringLiteral("ReprAdd_Vesk"),
                        {true, "ИП Гость", null, null, null, 1, false, null, null, 1, 2}},
                       {QStringLiteral("ReprEdit_Vesk"),
                        {NewId, false, null, "Гость", null, null, 1, false, "Адрес", null, -1}},
                       {QStringLiteral("ReprEdit_Vesk"),
                        {NewId, false, null, "Гость", null, null, 1, false, null, null, 3}}}
        << "repr $new"
        << "-1; new; 1; -1; null|false|Гость|null|null|null|null|false|Адрес|null|true|null|1|"
           "null|null|null|null|null|null|null";
    // Representative 1 is refused because operations need it, and 999 answers -1. Representative 6
    // can be deleted although a contact was just added to it, and the empty check shows that
    // contact went with it.
    QTest::newRow("representative deleted unless operations refer to it")
        << "manager"
        << QList<Step>{{QStringLiteral("CA_ReprDel"), {1}},
                       {QStringLiteral("CA_ReprDel"), {999}},
                       {QStringLiteral("dsReprContact"),
                        {},
                        {insertRow({{"id_Repr", 6}, {"FIO", "Орлова М."}, {"Phone", "1"}})}},
                       {QStringLiteral("CA_ReprDel"), {6}}}
        << "contacts dsReprContact 6"
        << "Представитель используется в операциях и не может быть удален; -1; ok; 1; ";

    // Eight steps of every kind are refused with NoRight, and contractor 1 reads back unchanged.
    // Adding a step means changing the 8 in the expected text as well.
    QTest::newRow("no right to change")
        << "reader"
        << QList<Step>{{addGroup, {1, "Оптовики", false}},
                       {QStringLiteral("CAGroup_Del"), {1}},
                       {QStringLiteral("ContrAgentSetGrp"), {5, 1}},
                       {add, {"ООО \"Новый\"", 1, null, false, 1, null, null, false}},
                       {edit, {1, "ООО \"Бумпром\"", 1, 1, false, true, 1, null, null, true}},
                       {QStringLiteral("CA_ReprDel"), {6}},
                       {QStringLiteral("ReprAdd_Vesk"),
                        {true, "ИП Гость", null, null, null, 1, false, null, null, 1, null}},
                       {QStringLiteral("dsCAContact"), {}, {deleteRow({{"id_Contact", 2}})}}}
        << "contractor 1"
        << QStringList(8, NoRight).join(QStringLiteral("; ")) +
               "; ООО \"Бумпром\"|1|1|false|false|Поставщики|1|г. Москва, ул. Бумажная, д. 5|"
               "Основной поставщик бумаги и пленок|true";
}

// The transaction is opened after login and rolled back only after describe has read the
// uncommitted changes, so one row's changes never reach the next.
void ContractorServicesTest::changes()
{
    QFETCH(QString, login);
    QFETCH(QList<Step>, steps);
    QFETCH(QString, check);
    QFETCH(QString, expected);
    InProcessSession session = m_server->logIn(login);
    QVariantList none;
    session.connection->call(QStringLiteral("BeginTruns"), none);
    QVariant lastNew;
    // lastNew starts invalid in each row, so "$new" in the check is null unless a step added
    // something.
    QStringList results = runSteps(session, steps, lastNew);
    results.append(describe(session, check, lastNew));
    session.connection->call(QStringLiteral("RollbackTrans"), none);
    QCOMPARE(results.join(QStringLiteral("; ")), expected);
}

// Each row opens one provider without a transaction and compares the chosen columns as sorted
// lines, or the refusal message when opening fails.
void ContractorServicesTest::lists_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QVariantMap>("params");
    QTest::addColumn<QList<int>>("columns");
    QTest::addColumn<QString>("expected"); // sorted lines

    const QVariant null;
    QTest::newRow("contractors of a business, blocked ones hidden")
        << "manager"
        << "dsCAgent"
        << QVariantMap{{"@id_business", 1}, {"@Disabled", false}, {"@id_CAGroup", null}}
        << QList<int>{1, 6, 7}
        << "АО \"КраскаСнаб\"|ООО \"Север\"|Поставщики\nИП Кузнецов|ООО \"Север\"|Покупатели\n"
           "ООО \"Бумпром\"|ООО \"Север\"|Поставщики\nООО \"Ромашка\"|ООО \"Север\"|Покупатели";
    QTest::newRow("contractors without a group")
        << "manager"
        << "dsCAgent" << QVariantMap{{"@id_business", 2}, {"@id_CAGroup", -1}} << QList<int>{1, 3}
        << "ИП Ахметов|null";
    // "ppp" sees only the contractors of business 1 that are in group 2, matching the group it may
    // create in.
    QTest::newRow("restricted user sees granted groups only")
        << "ppp"
        << "dsCAgent" << QVariantMap{{"@id_business", 1}} << QList<int>{1}
        << "ИП Кузнецов\nООО \"Ромашка\"";
    QTest::newRow("every business of a user with all of them")
        << "manager"
        << "dsCAgent" << QVariantMap{{"@id_business", -13}} << QList<int>{6}
        << QStringList(5, "ООО \"Север\"").join(u'\n') + u'\n' +
               QStringList(3, "ТОО \"Восток\"").join(u'\n') + u'\n' +
               QStringLiteral("Типография \"Оттиск\"");
    // His own business only, and there the representatives of the contractors he sees and
    // those without a contractor.
    QTest::newRow("representatives of every business, restricted user")
        << "ppp"
        << "dsReprVesk" << QVariantMap{{"@id_Bsn", null}, {"@id_ContrAgent", null}} << QList<int>{0}
        << "3\n4\n5\n6";
    QTest::newRow("every business of a user with one of them")
        << "north"
        << "dsCAgent" << QVariantMap{{"@id_business", -5}} << QList<int>{1}
        << "АО \"КраскаСнаб\"\nИП Кузнецов\nООО \"Бумпром\"\nООО \"Ромашка\"\n"
           "ООО \"Старый партнер\"";
    const QString hidden = QStringLiteral("У вас нет доступа к данным этого предприятия");
    // Opening raises the refusal for "north", and lists() compares that message as the whole text.
    QTest::newRow("contractors of a business the user may not see")
        << "north"
        << "dsCAgent" << QVariantMap{{"@id_business", 2}} << QList<int>{1} << hidden;
    QTest::newRow("groups of a business the user may not see")
        << "north"
        << "dsCAGroup" << QVariantMap{{"@id_business", 2}} << QList<int>{1} << hidden;
    QTest::newRow("group tree with counts")
        << "manager"
        << "dsCAGroup" << QVariantMap{{"@id_business", 2}} << QList<int>{1, 2, 3}
        << "Покупатели|1|false\nПоставщики|1|true";
    QTest::newRow("group tree of a restricted user")
        << "ppp"
        << "dsCAGroup" << QVariantMap{{"@id_business", 1}} << QList<int>{0, 1} << "2|Покупатели";
    // Asking for id -1 returns a template row whose chosen columns are null or false.
    QTest::newRow("template of a new contractor")
        << "manager"
        << "dsCAProp" << QVariantMap{{"@id_ContrAgent", -1}} << QList<int>{0, 1, 4, 5, 12}
        << "null|null|false|false|false";
    QTest::newRow("representatives of a contractor")
        << "manager"
        << "dsPepr" << QVariantMap{{"@id_ContrAgent", 1}} << QList<int>{0, 2, 3, 4, 7, 8}
        << "1|true|ООО \"Бумпром\"|ООО \"Бумпром\"|Российский рубль|1\n"
           "2|false|Смирнов Алексей Петрович|ООО \"Бумпром\"|Российский рубль|1";
    QTest::newRow("representatives without a contractor")
        << "manager"
        << "dsPepr" << QVariantMap{{"@id_ContrAgent", -13}, {"@id_Bsn", 1}} << QList<int>{0, 3, 4}
        << "5|ООО \"Разовый покупатель\"|null\n6|Орлова Мария|null";
    QTest::newRow("representatives of a group on the browser page")
        << "manager"
        << "dsReprVesk"
        << QVariantMap{{"@id_ContrAgent", null},
                       {"@Disabled", false},
                       {"@id_Bsn", 2},
                       {"@id_Group", 3}}
        << QList<int>{0, 3, 11, 12, 13}
        << "10|ТОО \"Случайный клиент\"|Партнеры|3|ТОО \"Восток\"\n"
           "7|ТОО \"Алтын\"|Партнеры|3|ТОО \"Восток\"\n8|ТОО \"Жулдыз\"|Партнеры|3|ТОО \"Восток\"";
    QTest::newRow("template of a new representative")
        << "manager"
        << "dsReprProp" << QVariantMap{{"@id_Repr", -1}} << QList<int>{0, 1, 4, 6, 13}
        << "null|false|null|true|true";
}

void ContractorServicesTest::lists()
{
    QFETCH(QString, login);
    QFETCH(QString, provider);
    QFETCH(QVariantMap, params);
    QFETCH(QList<int>, columns);
    QFETCH(QString, expected);
    InProcessSession session = m_server->logIn(login);
    QString actual;
    try {
        // Sorting is always on, so row orders that differ between backends do not break the
        // comparison.
        actual = rowsText(open(session, provider, params), columns, true);
    } catch (const VeskError &error) {
        actual = error.message();
    }
    QCOMPARE(actual, expected);
}

// dsCAgent is opened with no filter parameters. Each contractor adds its name line, then its
// contacts and comments as read by describe.
QString ContractorServicesTest::snapshot(InProcessSession &session)
{
    QStringList lines;
    for (const QVariantList &row : open(session, QStringLiteral("dsCAgent"), {})) {
        const QString id = row[0].toString();
        lines.append(row[1].toString());
        lines.append(describe(session, QStringLiteral("contacts dsCAContact ") + id, {}));
        lines.append(describe(session, QStringLiteral("comments dsCAComment ") + id, {}));
    }
    // The lines of all contractors are sorted together, so the comparison ignores order and relies
    // only on the set of lines being equal.
    lines.sort();
    return lines.join(u'\n');
}

// Each row makes changes that partly succeed, then a step that is refused. failedSaveLeavesNothing
// checks that the roll-back removes even the parts that answered ok.
void ContractorServicesTest::failedSaveLeavesNothing_data()
{
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<QString>("expected"); // the results before the roll-back

    const QVariant null;
    const Step add{QStringLiteral("ContrAgentAdd"),
                   {"ООО \"Откат\"", 1, 2, false, 1, null, null, false}};
    const Step contact{QStringLiteral("dsCAContact"),
                       {},
                       {insertRow({{"id_ContrAgent", NewId}, {"FIO", "Петров"}})}};
    // The comment step holds two inserts. The empty one refuses the whole step, so only its
    // message appears, not "ok".
    QTest::newRow("comment refused after contractor and contact")
        << QList<Step>{add,
                       contact,
                       {QStringLiteral("dsCAComment"),
                        {},
                        {insertRow({{"id_ContrAgent", NewId}, {"Comment", "Хороший"}}),
                         insertRow({{"id_ContrAgent", NewId}, {"Comment", ""}})}}}
        << "new; ok; Не введен текст комментария. Пустые комментари добавлять нельзя.";
    // Contact 1 is deleted and a new one is inserted. The rename of contractor 1 to a taken name
    // then answers -1.
    QTest::newRow("edit refused after contacts of an existing contractor changed")
        << QList<Step>{{QStringLiteral("dsCAContact"),
                        {},
                        {deleteRow({{"id_Contact", 1}}),
                         insertRow({{"id_ContrAgent", 1}, {"FIO", "Петров"}})},
                        {{"@id_ContrAgent", 1}}},
                       {QStringLiteral("ContrAgentEdit"),
                        {1, "АО \"КраскаСнаб\"", 1, 1, false, false, 1, null, null, false}}}
        << "ok; -1";
}

void ContractorServicesTest::failedSaveLeavesNothing()
{
    QFETCH(QList<Step>, steps);
    QFETCH(QString, expected);
    InProcessSession session = m_server->logIn(QStringLiteral("manager"));
    // The snapshot is taken before the transaction, so it reflects committed data only.
    const QString before = snapshot(session);
    QVariantList none;
    session.connection->call(QStringLiteral("BeginTruns"), none);
    QVariant lastNew;
    // The results are compared while the changes are still open, which confirms each step ran as
    // expected before the roll-back.
    QCOMPARE(runSteps(session, steps, lastNew).join(QStringLiteral("; ")), expected);
    session.connection->call(QStringLiteral("RollbackTrans"), none);
    // After the roll-back the contractors, contacts and comments must match the earlier snapshot
    // line for line.
    QCOMPARE(snapshot(session), before);
}

VESK_BACKEND_TEST_MAIN(ContractorServicesTest)

#include "ContractorServicesTest.moc"
