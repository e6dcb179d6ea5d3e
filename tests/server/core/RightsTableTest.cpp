// Who may call what, over the wire protocol against a real vesk-server on each engine: one
// table of (user, call, allowed or refused) over every provider and method the server
// registers. A service registered without a row here fails the coverage check, so every new
// service joins the table.
//
// Demo data: business 1 "Север" and business 2 "Восток"; ppp holds his rights in business 1
// only and sees the contractor group 2 and the account groups 2 and 3 there; clerk holds
// every right but offsets, the stock state and the administration of shared catalogues;
// "nobody" (added here) holds no right at all; "stockman" (added here) only the stock state in
// business 1. Each row runs inside a transaction that is rolled back, so every row starts from
// the demo data.
#include "AllServices.h"
#include "BackendTestMain.h"
#include "RemoteConnection.h"
#include "ServerProcess.h"
#include "ServiceRegistry.h"
#include "VeskError.h"

#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <memory>

using namespace vesk;
using vesk::test::ServerProcess;
using vesk::test::TestDatabase;

namespace {

// A Refused row passes only when isRefusal recognises the error. A call that succeeds, or that
// fails for any other reason, fails the row.
enum class Outcome { Allowed, Refused };

// A single request in one of three shapes. run reads only the fields of its kind: Open uses name
// and params, Apply uses name, params and delta, and Method uses name and args. The helpers below
// leave the other fields empty.
struct Call
{
    enum class Kind { Open, Apply, Method };
    Kind kind = Kind::Method;
    // The provider or method name. everyServiceHasRows compares it with the registry's names in
    // lower case.
    QString name;
    // Positional arguments, read only for Method calls. The exact text "$password" is swapped for
    // the server password by run.
    QVariantList args;
    // Provider parameters for Open and Apply, always led by the @RETURN_VALUE entry that params
    // adds.
    QList<Param> params;
    // apply always puts exactly one row here.
    QList<DeltaRow> delta;
};

// User name, call name and note together make the QTest data tag, so calls_data requires that
// combination to be unique across the table.
struct Row
{
    // An empty user also means the row runs outside any transaction, on a connection thrown away
    // afterwards.
    QString user; // empty: a connection that did not log in
    Call call;
    // Compared in calls against the error text that run returns.
    Outcome expected;
    QString note;
};

// The field type comes from the value's metatype: QString gives String, bool gives Boolean,
// QDateTime gives DateTime, and anything else, including a null QVariant, gives Integer. For
// example, param("@UID", n) is an Integer parameter whose value is null.
Param param(const QString &name, const QVariant &value)
{
    FieldType type = FieldType::Integer;
    if (value.typeId() == QMetaType::QString)
        type = FieldType::String;
    else if (value.typeId() == QMetaType::Bool)
        type = FieldType::Boolean;
    else if (value.typeId() == QMetaType::QDateTime)
        type = FieldType::DateTime;
    return {name, type, value};
}

QList<Param> params(const QVariantMap &values)
{
    // Every list starts with an Integer @RETURN_VALUE whose value is null, so an empty map still
    // yields one parameter.
    QList<Param> list{{QStringLiteral("@RETURN_VALUE"), FieldType::Integer, QVariant()}};
    // Entries follow QVariantMap key order, which compares UTF-16 code units. So {"@id_User", 3},
    // {"@UID", n} comes out as @RETURN_VALUE, @UID, @id_User, because 'U' sorts before 'i'.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        list.append(param(it.key(), it.value()));
    return list;
}

Call method(const QString &name, const QVariantList &args)
{
    // Params and delta stay empty, since run ignores them for a method call.
    return {Call::Kind::Method, name, args, {}, {}};
}

Call open(const QString &name, const QVariantMap &values = {})
{
    // Even with no values the call carries @RETURN_VALUE, as params always adds it.
    return {Call::Kind::Open, name, {}, params(values), {}};
}

Call apply(const QString &name, const DeltaRow &row, const QVariantMap &values = {})
{
    // The single delta row is wrapped in a list. The optional values become provider parameters in
    // the same way as for open.
    return {Call::Kind::Apply, name, {}, params(values), {row}};
}

DeltaRow inserted(const QVariantMap &values)
{
    // An insert carries no old values, only the new ones.
    return {DeltaRow::Kind::Insert, {}, values};
}

DeltaRow updated(const QVariantMap &old, const QVariantMap &values)
{
    // The table puts key fields such as id_Contact in old and the changed fields in values.
    return {DeltaRow::Kind::Update, old, values};
}

DeltaRow deleted(const QVariantMap &old)
{
    // A delete carries only the old values that name the row.
    return {DeltaRow::Kind::Delete, old, {}};
}

// The answers that mean "not for you"; any other error is a failure of the row.
bool isRefusal(const QString &message)
{
    // The list is built once, on the first call. Each entry is a fragment, so a longer server
    // message that contains one still counts as a refusal.
    static const QStringList refusals{
        QStringLiteral("У вас нет прав на операцию"),
        QStringLiteral("У вас нет доступа"),
        QStringLiteral("только в доступн"),
        QStringLiteral("Вход в систему не выполнен"),
        QStringLiteral("Запрос данных другого пользователя запрещен"),
    };
    for (const QString &refusal : refusals) {
        // QString::contains compares case-sensitively by default, so a fragment must match the
        // server's wording and case exactly.
        if (message.contains(refusal))
            return true;
    }
    // A successful call yields an empty message, which contains no fragment, so a Refused row
    // whose call succeeds fails here.
    return false;
}

// The rows are rebuilt on every call; both everyServiceHasRows and calls_data call this. In the
// rows, ppp appears as user id 3 (his own rights and businesses) and nobody as id 4, while id 1
// stands for another user.
QList<Row> table()
{
    // Every n in the rows passes a null argument or a null parameter value.
    const QVariant n;
    const auto A = Outcome::Allowed;
    const auto R = Outcome::Refused;
    const QString ppp = QStringLiteral("ppp");
    const QString clerk = QStringLiteral("clerk");
    const QString manager = QStringLiteral("manager");
    // The start and end of the period that the archive and cost-order rows ask for.
    const QDateTime yearStart(QDate(2026, 1, 1), QTime(0, 0));
    const QDateTime yearEnd(QDate(2026, 12, 31), QTime(23, 59, 59));
    const QString nobody = QStringLiteral("nobody");
    const QString stockman = QStringLiteral("stockman");
    // Both this empty string and the QStringLiteral("") rows below are isEmpty, so both take the
    // fresh, logged-out connection path in calls.
    const QString guest; // not logged in
    // The seven null values that close every ReprAdd and ReprEdit argument list.
    const QVariantList bank{n, n, n, n, n, n, n};
    // This only concatenates lists. For example, reprArgs of a 12-value head and bank gives 19
    // arguments.
    const auto reprArgs = [&](QVariantList head, QVariantList tail) { return head + tail; };
    const auto goodsArgs = [&](QVariantList head, const QString &name, const QVariant &code,
                               int measure) {
        // Two leading values plus eleven fixed ones. For example, goodsArgs({0, 2}, "Бумага
        // новая", n, 2) gives 13 arguments: 0, 2, the name, null, null, false, 2, then six nulls.
        return head + QVariantList{name, n, code, false, measure, n, n, n, n, n, n};
    };

    // The 23 arguments of an imported operation: business, kind and user; an empty
    // operation described by its comment.
    const auto importArgs = [&](int business, int kind, const QVariant &user) {
        // All 23 entries start null; only entries 0, 1, 2, 4 and 18 are set. For example,
        // importArgs(1, 0, 3) names business 1, kind 0 and user 3, ppp's own id.
        QVariantList args(23);
        args[0] = business;
        args[1] = kind;
        args[2] = user;
        args[4] = true;
        args[18] = QStringLiteral("Описание");
        return args;
    };

    // The 70 arguments of an operation save: kind, business, own warehouse (Null: none),
    // representative, sum; outgoing, in the business currency, without extra values.
    const auto operation = [&](int kind, int business, const QVariant &warehouse, int repr,
                               int sum) {
        // All 70 entries start null; only entries 0 to 5, 10, 14 and 21 are set. The Edit rows
        // prepend the operation id, as in QVariantList{7} + operation(...), which gives 71
        // arguments.
        QVariantList args(70);
        args[0] = kind;
        args[1] = business;
        args[2] = false;
        args[3] = false;
        args[4] = business;
        // Only kind 4 fills this entry, with sum + 100. For example, operation(4, 1, n, 3, 0) puts
        // 100 here; every other kind leaves it null.
        args[5] = kind == 4 ? QVariant(sum + 100) : n;
        // A null warehouse, as in the clerk's kind-4 row, leaves this entry null.
        args[10] = warehouse;
        args[14] = repr;
        args[21] = 0;
        return args;
    };

    // Every row is independent: logged-in rows run inside a transaction that is rolled back, and
    // logged-out rows use a new connection. So the rows may come in any order, and ids refer to
    // the demo data plus the two users added in initTestCase.
    return {
        // Login and the session's own data.
        {guest, method("Vesk_SetBaseName", {"vesk"}), A, "database before login"},
        {guest, method("DoLogin", {"clerk", "$password"}), A, "login"},
        {guest, method("FIO", {}), R, "before login"},
        {ppp, method("FIO", {}), A, "own name"},
        {guest, method("id_User", {}), R, "before login"},
        {clerk, method("id_User", {}), A, "own id"},
        {guest, method("isPPP", {}), R, "before login"},
        {ppp, method("isPPP", {}), A, "own flag"},
        {ppp, method("Rights_GetUserRights", {10, 1, 3}), A, "own rights"},
        {ppp, method("Rights_GetUserRights", {10, 1, 1}), R, "another user's rights"},
        {clerk, method("Rights_GetFuncName", {10}), A, "right name"},
        {guest, method("Rights_GetFuncName", {10}), R, "before login"},
        {ppp, method("BsnByID", {1, n}), A, "own business"},
        {ppp, method("BsnByID", {2, n}), R, "other business"},
        {manager, method("BsnNumByID", {2, n}), A, "business open to him"},
        {ppp, method("BsnNumByID", {2, n}), R, "other business"},
        {ppp, open("dsBsnByFunc", {{"@id_User", 3}, {"@UID", n}}), A, "own businesses"},
        {ppp, open("dsBsnByFunc", {{"@id_User", 1}, {"@UID", n}}), R, "another user's"},
        {nobody, open("dsBsnByFunc", {{"@id_User", 4}, {"@UID", n}}), A, "none, but asked"},

        // Shared catalogues: everybody reads, only an administrator changes.
        {ppp, method("CurByID", {2, n, n, n}), A, "currency"},
        {guest, method("CurByID", {2, n, n, n}), R, "before login"},
        {ppp, open("dsCur2", {{"@id_Bsn", 1}}), A, "rates of own business"},
        {ppp, open("dsCur2", {{"@id_Bsn", 2}}), R, "rates of other business"},
        {ppp, open("dsMeasureGetList"), A, "measures"},
        {guest, open("dsMeasureGetList"), R, "before login"},
        {manager, apply("dsMeasureGetList", inserted({{"Name", "Бухта"}, {"ShortName", "бх"}})), A,
         "administrator adds"},
        {clerk, apply("dsMeasureGetList", inserted({{"Name", "Бухта"}, {"ShortName", "бх"}})), R,
         "catalogue right is not enough"},
        {clerk, apply("dsMeasureGetList", updated({{"id_Measure", 1}}, {{"Name", "Штуки"}})), R,
         "update shared measure"},
        {ppp, apply("dsMeasureGetList", deleted({{"id_Measure", 4}})), R, "delete shared measure"},

        // Groups of accounts, warehouses, manufacturing units and representatives.
        {ppp, open("dsAccGroup", {{"@id_business", 1}}), A, "own business"},
        {ppp, open("dsAccGroup", {{"@id_business", 2}}), R, "other business"},
        {clerk, open("dsReprGroup", {{"@id_business", 2}}), A, "every business"},
        {ppp, open("dsReprGroup", {{"@id_business", 2}}), R, "other business"},
        {manager, open("dsMNGroup", {{"@id_business", 2}}), A, "every business"},
        {ppp, open("dsMNGroup", {{"@id_business", 2}}), R, "other business"},
        {ppp, open("dsWHGroup", {{"@id_business", 1}}), A, "own business"},
        {ppp, open("dsWHGroup", {{"@id_business", 2}}), R, "other business"},
        {ppp, method("xxx_Group_Check_v2", {3, 1, "Склады", n}), A, "own business"},
        {ppp, method("xxx_Group_Check_v2", {3, 2, "Склады", n}), R, "other business"},
        {ppp, method("xxx_Group_Add_v2", {3, 1, "Новые", false}), A, "own business"},
        {ppp, method("xxx_Group_Add_v2", {3, 2, "Новые", false}), R, "other business"},
        {ppp, method("xxx_Group_Add_v2", {0, 1, "Сейфы", false, 1}), R, "under hidden group"},
        {clerk, method("xxx_Group_Add_v2", {3, 2, "Новые", false}), A, "every business"},
        {ppp, method("xxx_Group_Edit_v2", {0, 3, "Валюта", false}), A, "own account group"},
        {ppp, method("xxx_Group_Edit_v2", {0, 1, "Чужие", false}), R, "hidden account group"},
        {ppp, method("xxx_Group_Edit_v2", {3, 3, "Чужие", false}), R, "group of other business"},
        {ppp, method("xxx_Group_Del_v2", {3, 3}), R, "group of other business"},
        {manager, method("xxx_Group_Del_v2", {3, 3}), A, "every business"},
        {ppp, method("xxx_SetGrp", {0, 3, 2}), A, "own account into own group"},
        {ppp, method("xxx_SetGrp", {0, 1, 2}), R, "hidden account into own group"},
        {ppp, method("xxx_SetGrp", {0, 3, 1}), R, "own account into hidden group"},
        {ppp, method("xxx_SetGrp", {3, 4, n}), R, "warehouse of other business"},

        // Accounts, warehouses and manufacturing units.
        {ppp, open("dsAccList", {{"@ID_Business", 1}}), A, "own business"},
        {ppp, open("dsAccList", {{"@ID_Business", 2}}), R, "other business"},
        {clerk, open("dsWHList", {{"@ID_Business", 2}}), A, "every business"},
        {ppp, open("dsWHList", {{"@ID_Business", 2}}), R, "other business"},
        {ppp, open("dsMNList", {{"@ID_Business", 1}}), A, "own business"},
        {ppp, open("dsMNList", {{"@ID_Business", 2}}), R, "other business"},
        {ppp, method("Vesk_Acc_Add", {"Касса склада", 1, 2}), A, "own group"},
        {ppp, method("Vesk_Acc_Add", {"Касса склада", 1, 1}), R, "hidden group"},
        {ppp, method("Vesk_Acc_Add", {"Касса склада", 2, n}), R, "other business"},
        {ppp, method("Vesk_Acc_Edit", {2, "Касса", 2}), A, "own account"},
        {ppp, method("Vesk_Acc_Edit", {1, "Касса", 2}), R, "hidden account"},
        {ppp, method("UNSel_AccBsn", {2, n, n}), A, "own account"},
        {ppp, method("UNSel_AccBsn", {5, n, n}), R, "account of other business"},
        {ppp, method("Vesk_WH_Add", {"Склад", 1, n}), A, "own business"},
        {ppp, method("Vesk_WH_Add", {"Склад", 2, n}), R, "other business"},
        {clerk, method("Vesk_WH_Edit", {4, "Склад Алматы", 3}), A, "every business"},
        {ppp, method("Vesk_WH_Edit", {4, "Склад", n}), R, "warehouse of other business"},
        {ppp, method("Vesk_WH_Edit", {1, "Склад", 3}), R, "into group of other business"},
        {ppp, method("UNSel_WHBsn", {1, n, n}), A, "own business"},
        {ppp, method("UNSel_WHBsn", {4, n, n}), R, "other business"},
        {manager, method("Vesk_MN_Add", {"Цех", 2, n}), A, "every business"},
        {ppp, method("Vesk_MN_Add", {"Цех", 2, n}), R, "other business"},
        {ppp, method("Vesk_MN_Edit", {1, "Печатный цех", 1}), A, "own business"},
        {ppp, method("Vesk_MN_Edit", {4, "Цех", n}), R, "other business"},
        {ppp, method("UNSel_ManufBsn", {1, n, n}), A, "own business"},
        {ppp, method("UNSel_ManufBsn", {4, n, n}), R, "other business"},
        {ppp, method("UNSel_CABsn", {3, n, n}), A, "own contractor"},
        {ppp, method("UNSel_CABsn", {6, n, n}), R, "contractor of other business"},
        {ppp, method("UNSel_CABsn", {1, n, n}), R, "contractor in hidden group"},
        {ppp, method("UNSel_ReprBsn", {3, n, n, n}), A, "representative of own contractor"},
        {ppp, method("UNSel_ReprBsn", {7, n, n, n}), R, "representative of other business"},
        {ppp, method("UNSel_ReprBsn_v2", {5, n, n, n, n, n}), A, "free representative"},
        {ppp, method("UNSel_ReprBsn_v2", {1, n, n, n, n, n}), R, "of hidden contractor"},

        // Goods categories and goods.
        {ppp, open("dsCtg_Goods", {{"@id_business", 1}, {"@ID_P", n}}), A, "own business"},
        {ppp, open("dsCtg_Goods", {{"@id_business", 2}, {"@ID_P", n}}), R, "other business"},
        {ppp, open("dsCtg_Goods", {{"@id_business", n}, {"@ID_P", 13}}), R, "category of other"},
        {nobody, open("dsCtg_Goods", {{"@id_business", n}, {"@ID_P", n}}), A, "none visible"},
        {ppp, open("dsUnGoods", {{"@ID", 2}}), A, "own category"},
        {ppp, open("dsUnGoods", {{"@ID", 14}}), R, "category of other business"},
        {ppp, open("dsCtgGoodsProp", {{"@id_Ctg", 1}}), A, "own category"},
        {ppp, open("dsCtgGoodsProp", {{"@id_Ctg", 13}}), R, "category of other business"},
        {ppp, open("dsFind_Ctg_Ware", {{"@id_business", 1}, {"@Name", "а"}}), A, "own"},
        {ppp, open("dsFind_Ctg_Ware", {{"@id_business", 2}, {"@Name", "а"}}), R, "other"},
        {ppp, method("CtgByID", {0, 1, n}), A, "own category"},
        {ppp, method("CtgByID", {0, 13, n}), R, "category of other business"},
        {ppp, method("UN_Check_Ctg_Ware", {0, 1, n, "Бумага", n}), A, "own business"},
        {ppp, method("UN_Check_Ctg_Ware", {0, 2, n, "Ткани", n}), R, "other business"},
        {ppp, method("Ctg_GoodsAdd", {1, n, "Картон", n, false}), A, "own business"},
        {ppp, method("Ctg_GoodsAdd", {2, n, "Картон", n, false}), R, "other business"},
        {ppp, method("Ctg_GoodsAdd", {1, 13, "Картон", n, false}), R, "under other category"},
        {ppp, method("Ctg_GoodsEdit", {1, 1, n, "Бумага", n, false}), A, "own category"},
        {ppp, method("Ctg_GoodsEdit", {13, 2, n, "Ткани", n, false}), R, "category of other"},
        {ppp, method("PL_Ctg_GoodsDel", {12}), A, "own category"},
        {ppp, method("PL_Ctg_GoodsDel", {13}), R, "category of other business"},
        {ppp, open("dsGoods", {{"@id_Ctg_Goods", 2}, {"@id_business", 1}}), A, "own category"},
        {ppp, open("dsGoods", {{"@id_Ctg_Goods", 14}, {"@id_business", 2}}), R, "other"},
        {ppp, open("dsGoodsProp", {{"@id_Goods", 1}}), A, "own goods"},
        {ppp, open("dsGoodsProp", {{"@id_Goods", 21}}), R, "goods of other business"},
        {ppp, open("dsFindGoods", {{"@id_business", 1}, {"@id_Ctg", n}, {"@Name", "а"}}), A,
         "own business"},
        {ppp, open("dsFindGoods", {{"@id_business", 2}, {"@id_Ctg", n}, {"@Name", "а"}}), R,
         "other business"},
        {ppp, open("dsWMes", {{"@id_Goods", 1}}), A, "own goods"},
        {ppp, open("dsWMes", {{"@id_Goods", 21}}), R, "goods of other business"},
        {ppp, method("CheckGoods", {"002-1-00021"}), A, "code check"},
        {guest, method("CheckGoods", {"002-1-00021"}), R, "before login"},
        {ppp, method("UN_Check_Ware", {0, 2, "Бумага", n}), A, "own category"},
        {ppp, method("UN_Check_Ware", {0, 14, "Бязь", n}), R, "category of other business"},
        {ppp, method("WareAdd", goodsArgs({0, 2}, "Бумага новая", n, 2)), A, "own category"},
        {ppp, method("WareAdd", goodsArgs({0, 14}, "Бязь новая", n, 3)), R, "other business"},
        {ppp,
         method("WareEdit", goodsArgs({0, 1, 2}, "Бумага мелованная 115 г/м2", "001-1-00001", 2)),
         A, "own goods"},
        {ppp, method("WareEdit", goodsArgs({0, 21, 14}, "Бязь", "002-1-00021", 3)), R,
         "goods of other business"},
        {ppp, method("WareEdit", goodsArgs({0, 1, 14}, "Бумага", "001-1-00001", 2)), R,
         "into category of other business"},
        {ppp, method("UN_Sel_PL_GoodsCtg", {1}), A, "own goods"},
        {ppp, method("UN_Sel_PL_GoodsCtg", {21}), R, "goods of other business"},
        {ppp, method("UNSel_PL_GoodsInf", {1}), A, "own goods"},
        {ppp, method("UNSel_PL_GoodsInf", {21}), R, "goods of other business"},
        {ppp, method("PL_WareMeasureGet", {1, n, n}), A, "own goods"},
        {ppp, method("PL_WareMeasureGet", {21, n, n}), R, "goods of other business"},
        {ppp, open("dsPriceList_G", {{"@id_Goods", 1}}), A, "own goods"},
        {ppp, open("dsPriceList_G", {{"@id_Goods", 21}}), R, "goods of other business"},

        // Contractor groups and contractors.
        {ppp, open("dsCAGroup", {{"@id_business", 1}}), A, "own business"},
        {ppp, open("dsCAGroup", {{"@id_business", 2}}), R, "other business"},
        {ppp, method("UN_Check_CAGroup", {1, "Новые", -1}), A, "own business"},
        {ppp, method("UN_Check_CAGroup", {2, "Новые", -1}), R, "other business"},
        {ppp, method("CAGroup_Add", {1, "Новые", false}), A, "own business"},
        {ppp, method("CAGroup_Add", {2, "Новые", false}), R, "other business"},
        {ppp, method("CAGroup_Edit", {2, "Покупатели", n}), A, "own group"},
        {ppp, method("CAGroup_Edit", {1, "Чужие", n}), R, "hidden group"},
        {ppp, method("CAGroup_Edit", {3, "Чужие", n}), R, "group of other business"},
        {ppp, method("CAGroup_Del", {2}), A, "own group"},
        {ppp, method("CAGroup_Del", {1}), R, "hidden group"},
        {ppp, method("ContrAgentSetGrp", {4, 2}), A, "own contractor into own group"},
        {ppp, method("ContrAgentSetGrp", {1, 2}), R, "hidden contractor into own group"},
        {ppp, method("ContrAgentSetGrp", {3, 1}), R, "own contractor into hidden group"},
        {ppp, method("CA_CAGroupGetProp", {2, n, n, n}), A, "own group"},
        {ppp, method("CA_CAGroupGetProp", {3, n, n, n}), R, "group of other business"},
        {ppp, open("dsCAgent", {{"@id_business", 1}}), A, "own business"},
        {ppp, open("dsCAgent", {{"@id_business", 2}}), R, "other business"},
        {nobody, open("dsCAgent", {{"@id_business", -13}}), A, "every business: none"},
        {nobody, open("dsCAgent", {{"@id_business", 1}}), R, "business without rights"},
        {ppp, open("dsCAProp", {{"@id_ContrAgent", 3}}), A, "own contractor"},
        {ppp, open("dsCAProp", {{"@id_ContrAgent", -1}}), A, "template"},
        {ppp, open("dsCAProp", {{"@id_ContrAgent", 6}}), R, "contractor of other business"},
        {ppp, open("dsCAProp", {{"@id_ContrAgent", 1}}), R, "contractor in hidden group"},
        {ppp, method("UN_Check_CA_ContrAgent", {1, "Новый", -1}), A, "own business"},
        {ppp, method("UN_Check_CA_ContrAgent", {2, "Новый", -1}), R, "other business"},
        {ppp, method("ContrAgentAdd", {"Новый", 1, 2, false, n, n, n, false}), A, "own group"},
        {ppp, method("ContrAgentAdd", {"Новый", 1, n, false, n, n, n, false}), R, "no group"},
        {ppp, method("ContrAgentAdd", {"Новый", 2, 3, false, n, n, n, false}), R, "other"},
        {ppp, method("ContrAgentEdit", {3, "ООО \"Ромашка\"", 1, 2, false, false, 1, n, n, false}),
         A, "own contractor"},
        {ppp, method("ContrAgentEdit", {1, "ООО \"Бумпром\"", 1, 1, false, false, 1, n, n, false}),
         R, "hidden contractor"},
        {ppp, method("ContrAgentEdit", {1, "ООО \"Бумпром\"", 1, 2, false, false, 1, n, n, false}),
         R, "hidden contractor into own group"},
        {ppp, method("CA_CAGetProp", {3, n, n, n, n}), A, "own contractor"},
        {ppp, method("CA_CAGetProp", {6, n, n, n, n}), R, "contractor of other business"},

        // Representatives.
        {ppp, open("dsPepr", {{"@id_ContrAgent", 3}}), A, "of own contractor"},
        {ppp, open("dsPepr", {{"@id_ContrAgent", 1}}), R, "of hidden contractor"},
        {ppp, open("dsReprVesk", {{"@id_Bsn", 1}, {"@id_ContrAgent", n}}), A, "own business"},
        {ppp, open("dsReprVesk", {{"@id_Bsn", 2}, {"@id_ContrAgent", n}}), R, "other business"},
        {ppp, open("dsReprProp", {{"@id_Repr", 3}}), A, "of own contractor"},
        {ppp, open("dsReprProp", {{"@id_Repr", 7}}), R, "of other business"},
        {ppp,
         method("ReprAdd", reprArgs({n, true, "Новый", n, n, n, n, false, n, n, 1, true}, bank)), A,
         "free in own business"},
        {ppp,
         method("ReprAdd", reprArgs({6, true, "Новый", n, n, n, n, false, n, n, 2, true}, bank)), R,
         "for contractor of other business"},
        {ppp,
         method("ReprEdit",
                reprArgs({3, 3, true, "ООО \"Ромашка\"", n, n, n, 1, false, n, n, true}, bank)),
         A, "of own contractor"},
        {ppp,
         method("ReprEdit",
                reprArgs({7, 6, true, "ТОО \"Алтын\"", n, n, n, 2, false, n, n, true}, bank)),
         R, "of other business"},
        {ppp,
         method("ReprEdit",
                reprArgs({3, 1, true, "ООО \"Ромашка\"", n, n, n, 1, false, n, n, true}, bank)),
         R, "to hidden contractor"},
        {ppp, method("ReprAdd_Vesk", {true, "Новый", n, n, n, n, false, n, n, 1, 2}), A, "own"},
        {ppp, method("ReprAdd_Vesk", {true, "Новый", n, n, n, n, false, n, n, 2, 3}), R, "other"},
        {ppp,
         method("ReprEdit_Vesk",
                {5, true, "ООО \"Разовый покупатель\"", n, n, n, n, false, n, n, 2}),
         A, "free in own business"},
        {ppp, method("ReprEdit_Vesk", {7, true, "Чужой", n, n, n, n, false, n, n, 3}), R,
         "of other business"},
        {ppp, method("CA_ReprDel", {6}), A, "free in own business"},
        {ppp, method("CA_ReprDel", {7}), R, "of other business"},

        // Contacts and comments, read and changed row by row.
        {ppp, open("dsCAContact", {{"@id_ContrAgent", 3}}), A, "of own contractor"},
        {ppp, open("dsCAContact", {{"@id_ContrAgent", 6}}), R, "of other business"},
        {ppp, apply("dsCAContact", inserted({{"id_ContrAgent", 3}, {"FIO", "Иванов"}})), A,
         "insert for own contractor"},
        {ppp, apply("dsCAContact", inserted({{"id_ContrAgent", 6}, {"FIO", "Иванов"}})), R,
         "insert for other business"},
        {ppp,
         apply("dsCAContact", updated({{"id_Contact", 4}}, {{"Phone", "1"}}),
               {{"@id_ContrAgent", 3}}),
         A, "update of own contractor"},
        {ppp,
         apply("dsCAContact", updated({{"id_Contact", 5}}, {{"Phone", "1"}}),
               {{"@id_ContrAgent", 6}}),
         R, "update of other business"},
        {ppp,
         apply("dsCAContact",
               updated({{"id_Contact", 4}, {"id_ContrAgent", 3}}, {{"id_ContrAgent", 1}}),
               {{"@id_ContrAgent", 3}}),
         R, "moved to hidden contractor"},
        {ppp, apply("dsCAContact", deleted({{"id_Contact", 1}}), {{"@id_ContrAgent", 1}}), R,
         "delete in hidden group"},
        {ppp, open("dsCAComment", {{"@id_ContrAgent", 3}}), A, "of own contractor"},
        {ppp, open("dsCAComment", {{"@id_ContrAgent", 6}}), R, "of other business"},
        {ppp, apply("dsCAComment", inserted({{"id_ContrAgent", 3}, {"Comment", "Да"}})), A,
         "insert for own contractor"},
        {ppp,
         apply("dsCAComment", updated({{"id_comment", 4}}, {{"Comment", "Мой"}}),
               {{"@id_ContrAgent", 6}}),
         R, "rewrite in other business"},
        {ppp, apply("dsCAComment", deleted({{"id_comment", 1}}), {{"@id_ContrAgent", 1}}), R,
         "delete in hidden group"},
        {ppp, open("dsReprContact", {{"@id_Repr", 5}}), A, "of free representative"},
        {ppp, open("dsReprContact", {{"@id_Repr", 7}}), R, "of other business"},
        {ppp,
         apply("dsReprContact", updated({{"id_Contact", 2}}, {{"Phone", "1"}}), {{"@id_Repr", 5}}),
         A, "update of free representative"},
        {ppp, apply("dsReprContact", inserted({{"id_Repr", 7}, {"FIO", "Иванов"}})), R,
         "insert for other business"},
        {ppp, open("dsReprComment", {{"@id_Repr", 5}}), A, "of free representative"},
        {ppp, open("dsReprComment", {{"@id_Repr", 9}}), R, "of other business"},
        {ppp,
         apply("dsReprComment", updated({{"id_comment", 2}}, {{"Comment", "Мой"}}),
               {{"@id_Repr", 5}}),
         A, "update of free representative"},
        {ppp, apply("dsReprComment", deleted({{"id_comment", 3}}), {{"@id_Repr", 9}}), R,
         "delete of other business"},

        // Operations: the business of the operation (or of what a save names) decides.
        // A restricted user: also every account and the representative's contractor of the
        // operation must lie in groups open to him.
        {ppp, open("dsVeskProp", {{"@id_Vesk_Oper", 9}, {"@is_Mirr", false}}), A, "own business"},
        {ppp, open("dsVeskProp", {{"@id_Vesk_Oper", 1}, {"@is_Mirr", false}}), R,
         "representative of a hidden contractor"},
        {ppp, open("dsVeskProp", {{"@id_Vesk_Oper", 19}, {"@is_Mirr", false}}), R,
         "financial on an account of a hidden group"},
        {clerk, open("dsVeskProp", {{"@id_Vesk_Oper", 19}, {"@is_Mirr", false}}), A,
         "financial, every group"},
        {ppp, open("dsVeskProp", {{"@id_Vesk_Oper", 12}, {"@is_Mirr", false}}), R, "other business"},
        {nobody, open("dsVeskProp", {{"@id_Vesk_Oper", 1}, {"@is_Mirr", false}}), R, "no right"},
        {ppp, open("dsVeskWare", {{"@id_Vesk_Oper", 9}}), A, "own business"},
        {ppp, open("dsVeskWare", {{"@id_Vesk_Oper", 2}}), R, "operation of a hidden contractor"},
        {ppp, apply("dsVeskWare", updated({{"id_Vesk_OperWare", 1}}, {{"AmountOper", 2.0}}),
                    {{"@id_Vesk_Oper", 1}}),
         R, "line of an operation of a hidden contractor"},
        {ppp, open("dsVeskWare", {{"@id_Vesk_Oper", 12}}), R, "other business"},
        {ppp, apply("dsVeskWare", inserted({{"id_Vesk_Oper", 7}, {"id_Goods", 3}, {"id_Measure", 2},
                                            {"AmountOper", 1.0}, {"PriceOper", 10.0}}),
                    {{"@id_Vesk_Oper", 7}}),
         A, "line into own business"},
        {ppp, apply("dsVeskWare", inserted({{"id_Vesk_Oper", 14}, {"id_Goods", 21}, {"id_Measure", 3},
                                            {"AmountOper", 1.0}, {"PriceOper", 10.0}}),
                    {{"@id_Vesk_Oper", 14}}),
         R, "line into other business"},
        {ppp, apply("dsVeskWare", updated({{"id_Vesk_OperWare", 31}}, {{"AmountOper", 2.0}}),
                    {{"@id_Vesk_Oper", 7}}),
         A, "own line"},
        {ppp, apply("dsVeskWare", updated({{"id_Vesk_OperWare", 58}}, {{"AmountOper", 2.0}}),
                    {{"@id_Vesk_Oper", 7}}),
         R, "line of other business"},
        {ppp, open("dsEmptyOper", {{"@id_Vesk_Oper", 21}}), R, "other business"},
        {manager, open("dsEmptyOper", {{"@id_Vesk_Oper", 21}}), A, "every business"},
        {ppp, open("dsExtData", {{"@id_Vesk_Oper", -1}, {"@id_business", 1}}), A, "own business"},
        {ppp, open("dsExtData", {{"@id_Vesk_Oper", -1}, {"@id_business", 2}}), R, "other business"},
        {ppp, open("dsExtData", {{"@id_Vesk_Oper", 12}, {"@id_business", n}}), R,
         "operation of other business"},
        {ppp, apply("dsExtData", updated({{"Type", 1}, {"NumPrm", 1}, {"id_Vesk_Oper", 7}},
                                         {{"DigVal", 5.0}})),
         A, "value of own operation"},
        {ppp, apply("dsExtData", updated({{"Type", 1}, {"NumPrm", 1}, {"id_Vesk_Oper", 12}},
                                         {{"DigVal", 5.0}})),
         R, "value of other business"},
        {ppp, open("dsExtData", {{"@id_Vesk_Oper", 1}, {"@id_business", n}}), R,
         "operation of a hidden contractor"},
        {ppp, apply("dsExtData", updated({{"Type", 1}, {"NumPrm", 1}, {"id_Vesk_Oper", 47}},
                                         {{"DigVal", 5.0}})),
         R, "financial operation: no right 2, hidden account"},
        {clerk, apply("dsExtData", updated({{"Type", 1}, {"NumPrm", 1}, {"id_Vesk_Oper", 7}},
                                           {{"DigVal", 5.0}})),
         A, "value of a warehouse operation"},
        {clerk, apply("dsExtData", updated({{"Type", 2}, {"NumPrm", 1}, {"id_Vesk_Oper", 20}},
                                           {{"StrVal", "текст"}})),
         R, "value of an offset without the offset right"},
        {ppp, open("dsFormal", {{"@id_Bsn", 1}}), A, "own business"},
        {ppp, open("dsFormal", {{"@id_Bsn", 2}}), R, "other business"},
        {ppp, open("dsFunc", {{"@id_Bsn", 1}}), A, "own business"},
        {ppp, open("dsFunc", {{"@id_Bsn", 2}}), R, "other business"},
        {ppp, method("Vesk_OP_OperAdd_v2", operation(1, 1, 1, 5, 0)), A, "own business"},
        {ppp, method("Vesk_OP_OperAdd_v2", operation(1, 2, 4, 7, 0)), R, "other business"},
        {ppp, method("Vesk_OP_OperAdd_v2", operation(1, 1, 1, 1, 0)), R,
         "representative of a hidden contractor"},
        {clerk, method("Vesk_OP_OperAdd_v2", operation(4, 1, n, 3, 0)), R, "no offset right"},
        {ppp, method("Vesk_OP_OperEdit_v2", QVariantList{7} + operation(1, 1, 2, 3, 0)), A,
         "own operation"},
        {ppp, method("Vesk_OP_OperEdit_v2", QVariantList{13} + operation(1, 1, 2, 3, 0)), R,
         "operation of other business"},
        {ppp, method("Vesk_OP_OperEdit_v2", QVariantList{23} + operation(1, 1, 2, 3, 0)), R,
         "operation of a hidden contractor"},
        {ppp, method("Vesk_OP_OperSetCheckDate", {23}), R, "operation of a hidden contractor"},
        {ppp, method("Vesk_OP_OperSetCheckDate", {7}), A, "own operation"},
        {ppp, method("Vesk_OP_OperSetCheckDate", {14}), R, "other business"},
        {ppp, method("Vesk_OP_OperDelCheckDate", {31}), A, "own operation"},
        {ppp, method("Vesk_OP_OperDelCheckDate", {1}), R, "operation of a hidden contractor"},
        {ppp, method("Vesk_OP_OperDelCheckDate", {13}), R, "other business"},
        {ppp, method("Vesk_OP_DEL", {7}), A, "own operation"},
        {ppp, method("Vesk_OP_DEL", {14}), R, "other business"},
        {ppp, method("Vesk_OP_DEL", {23}), R, "operation of a hidden contractor"},
        {ppp, method("Vesk_OP_EmptyAdd", {3, true, n, n, "Описание", 1, n, n}), A, "own business"},
        {ppp, method("Vesk_OP_EmptyAdd", {3, true, n, n, "Описание", 2, n, n}), R, "other business"},
        {manager, method("Vesk_OP_EmptyEdit", {21, 1, n, n, "Описание", 2, n, n}), A, "every"},
        {ppp, method("Vesk_OP_EmptyEdit", {21, 3, n, n, "Описание", 1, n, n}), R, "other business"},

        // The archive: the list and the extra value names of a visible business, the
        // accounting id of an operation with the archive right in its business.
        {ppp, open("dsVeskList", {{"@id_business", 1}, {"@DateFrom", yearStart},
                                  {"@DateTo", yearEnd}}), A, "own business"},
        {ppp, open("dsVeskList", {{"@id_business", 2}, {"@DateFrom", yearStart},
                                  {"@DateTo", yearEnd}}), R, "other business"},
        {nobody, open("dsVeskList", {{"@id_business", 1}, {"@DateFrom", yearStart},
                                     {"@DateTo", yearEnd}}), R, "no right"},
        {ppp, open("dsExtDataDict", {{"@id_business", 1}}), A, "own business"},
        {ppp, open("dsExtDataDict", {{"@id_business", 2}}), R, "other business"},
        {ppp, method("ExpSetID", {5001, 7}), A, "operation of own business"},
        {ppp, method("ExpSetID", {5001, 3}), R, "operation of a hidden contractor"},
        {ppp, method("ExpSetID", {5001, 12}), R, "operation of other business"},
        {QStringLiteral(""), method("ExpSetID", {5001, 3}), R, "without login"},
        {ppp, open("dsRelink"), A, "own businesses only"},

        // The exchange of operations: the category of a visible goods item; an imported
        // operation in a business of the user, under the kind's right, for the session's own
        // user only; its goods lines into a visible operation.
        {ppp, method("GetWateCtg", {1}), A, "goods of own business"},
        {ppp, method("GetWateCtg", {21}), R, "goods of other business"},
        {ppp, method("DCh_Oper_Vesk", importArgs(1, 0, 3)), A, "own business"},
        {ppp, method("DCh_Oper_Vesk", importArgs(2, 0, 3)), R, "other business"},
        {ppp, method("DCh_Oper_Vesk", importArgs(1, 0, 1)), R, "other user"},
        {clerk, method("DCh_Oper_Vesk", importArgs(1, 4, 2)), R, "no offset right"},
        {nobody, method("DCh_Oper_Vesk", importArgs(1, 0, n)), R, "no right"},
        {ppp, method("DCh_OperWare_Vesk", {7, n, "Бумага мелованная 115 г/м2", n, 1.0, 10.0, n}),
         A, "line into own business"},
        {ppp, method("DCh_OperWare_Vesk", {14, n, "Бязь отбеленная 150 см", n, 1.0, 10.0, n}), R,
         "line into other business"},
        {QStringLiteral(""), open("dsRelink"), R, "without login"},

        // Documents: the journal and every kind's header and lines need the documents right
        // in the document's business; the currencies of a visible business.
        {ppp, open("dsDocCurGetList", {{"@id_Bsn", 1}}), A, "own business"},
        {ppp, open("dsDocCurGetList", {{"@id_Bsn", 2}}), R, "other business"},
        {ppp, open("dsDocByOper", {{"@id_business", 0}, {"@Doc_AF", true}}), A, "own businesses"},
        {ppp, open("dsDocByOper", {{"@id_business", 1}, {"@Doc_AF", true}}), A, "own business"},
        {ppp, open("dsDocByOper", {{"@id_business", 2}, {"@Doc_AF", true}}), R, "other business"},
        {nobody, open("dsDocByOper", {{"@id_business", 0}, {"@Doc_AF", true}}), R, "no right"},
        {ppp, open("dsDoc_AF", {{"@id_AF", 1}}), A, "own business"},
        {ppp, open("dsDoc_AF", {{"@id_AF", 2}}), R, "other business"},
        {ppp, open("dsDoc_AFWare", {{"@id_AF", 1}}), A, "own business"},
        {ppp, open("dsDoc_AFWare", {{"@id_AF", 2}}), R, "other business"},
        {ppp, open("dsDoc_WBill", {{"@id_WBill", 1}}), A, "own business"},
        {ppp, open("dsDoc_WBill", {{"@id_WBill", 2}}), R, "other business"},
        {ppp, open("dsDoc_WBillWare", {{"@id_WBill", 1}}), A, "own business"},
        {ppp, open("dsDoc_WBillWare", {{"@id_WBill", 2}}), R, "other business"},
        {ppp, open("dsDoc_Inv", {{"@id_Invoice", 1}}), A, "own business"},
        {ppp, open("dsDoc_Inv", {{"@id_Invoice", 2}}), R, "other business"},
        {ppp, open("dsDoc_InvWare", {{"@id_Invoice", 3}}), A, "own business"},
        {ppp, open("dsDoc_InvWare", {{"@id_Invoice", 2}}), R, "other business"},
        {ppp, open("dsDoc_DAcc", {{"@id_Account", 1}}), A, "own business"},
        {nobody, open("dsDoc_DAcc", {{"@id_Account", 1}}), R, "no right"},
        {ppp, open("dsDoc_DAccWare", {{"@id_Account", 1}}), A, "own business"},
        {nobody, open("dsDoc_DAccWare", {{"@id_Account", 1}}), R, "no right"},
        {ppp, open("dsDoc_ActCL", {{"@id_ActCl", 1}}), A, "own business"},
        {nobody, open("dsDoc_ActCL", {{"@id_ActCl", 1}}), R, "no right"},
        {ppp, open("dsDoc_FinalAct", {{"@id_FinalAct", 1}}), A, "own business"},
        {nobody, open("dsDoc_FinalAct", {{"@id_FinalAct", 1}}), R, "no right"},
        {ppp, open("dsDoc_FinalActWare", {{"@id_FinalAct", 1}}), A, "own business"},
        {nobody, open("dsDoc_FinalActWare", {{"@id_FinalAct", 1}}), R, "no right"},
        {ppp, open("dsDoc_PayIn", {{"@id_Pay_In", 1}}), A, "own business"},
        {nobody, open("dsDoc_PayIn", {{"@id_Pay_In", 1}}), R, "no right"},
        {ppp, open("dsDoc_Warrant", {{"@id_Warrant", 1}}), A, "own business"},
        {nobody, open("dsDoc_Warrant", {{"@id_Warrant", 1}}), R, "no right"},
        {ppp, open("dsDoc_WarrantWare", {{"@id_Warrant", 1}}), A, "own business"},
        {nobody, open("dsDoc_WarrantWare", {{"@id_Warrant", 1}}), R, "no right"},
        {ppp, open("dsDoc_WHOrd", {{"@id_WHOrd", 1}}), A, "own business"},
        {nobody, open("dsDoc_WHOrd", {{"@id_WHOrd", 1}}), R, "no right"},
        {ppp, open("dsDoc_WHOrdWare", {{"@id_WHOrd", 1}}), A, "own business"},
        {QStringLiteral(""), open("dsDoc_WHOrdWare", {{"@id_WHOrd", 1}}), R, "without login"},
        {ppp, method("DocMakeForOper", {9}), A, "operation of own business"},
        {ppp, method("DocMakeForOper", {17}), R, "operation of other business"},
        {nobody, method("DocMakeForOper", {9}), R, "no right"},
        // The warehouse state report: right 2010 in the warehouse's business; the name of a
        // warehouse only for a business the user sees.
        {stockman, open("dsMovGoods", {{"@ID_Warehouse", 1}, {"@ShowNull", true}}), A,
         "warehouse of own business"},
        {stockman, open("dsMovGoods", {{"@ID_Warehouse", 4}, {"@ShowNull", true}}), R,
         "warehouse of other business"},
        {clerk, open("dsMovGoods", {{"@ID_Warehouse", 1}, {"@ShowNull", true}}), R,
         "no stock state right"},
        {nobody, open("dsMovGoods", {{"@ID_Warehouse", n}, {"@ShowNull", true}}), R,
         "no right, no warehouse"},
        {stockman, method("RP_WHStateDates_Get", {}), A, "stock state right"},
        {clerk, method("RP_WHStateDates_Get", {}), R, "no stock state right"},
        {guest, method("RP_WHStateDates_Get", {}), R, "before login"},
        {stockman, method("GetWH", {1, n, n, n}), A, "warehouse of own business"},
        {stockman, method("GetWH", {4, n, n, n}), R, "warehouse of other business"},
        {ppp, method("GetWH", {4, n, n, n}), R, "restricted user, other business"},
        {guest, method("GetWH", {1, n, n, n}), R, "before login"},
        // The cost of production orders: the orders live in the cost business 24, which ppp
        // does not see; changes need right 1001 there.
        {clerk, open("dsPrjList", {{"@DateFrom", yearStart}, {"@DateTo", yearEnd}}), A,
         "visible businesses"},
        {ppp, open("dsPrjList", {{"@DateFrom", yearStart}, {"@DateTo", yearEnd}}), A,
         "own businesses only"},
        {guest, open("dsPrjList"), R, "without login"},
        {clerk, open("dsPP", {{"@id_Project", 1}}), A, "order of the cost business"},
        {ppp, open("dsPP", {{"@id_Project", 1}}), R, "order of a hidden business"},
        {clerk, apply("dsPP", updated({{"id_Project", 1}}, {{"Comment", "Проверено"}}),
                      {{"@id_Project", 1}}),
         A, "change of an order of the cost business"},
        {ppp, apply("dsPP", updated({{"id_Project", 1}}, {{"Comment", "Проверено"}}),
                    {{"@id_Project", 1}}),
         R, "change of an order of a hidden business"},
        {clerk, apply("dsPP", inserted({{"PrjNum", 901}, {"Name", "Новый"}})), A, "new order"},
        {ppp, apply("dsPP", inserted({{"PrjNum", 901}, {"Name", "Новый"}})), R,
         "new order without the right"},
        {clerk, open("dsTime", {{"@id_Project", 1}}), A, "order of the cost business"},
        {ppp, open("dsTime", {{"@id_Project", 1}}), R, "order of a hidden business"},
        {clerk, apply("dsTime", updated({{"id_TimeItem", 1}, {"id_Project", 1}}, {{"Val", 3.0}}),
                      {{"@id_Project", 1}}),
         A, "item of an order of the cost business"},
        {ppp, apply("dsTime", updated({{"id_TimeItem", 1}, {"id_Project", 1}}, {{"Val", 3.0}}),
                    {{"@id_Project", 1}}),
         R, "item of an order of a hidden business"},
        {clerk, open("dsInvWare", {{"@id_Project", 1}}), A, "order of the cost business"},
        {ppp, open("dsInvWare", {{"@id_Project", 1}}), R, "order of a hidden business"},
        {clerk, apply("dsInvWare",
                      updated({{"id_Inv_Ware", 1}, {"id_Project", 1}}, {{"AmountPlan", 5.0}}),
                      {{"@id_Project", 1}}),
         A, "line of an order of the cost business"},
        {ppp, apply("dsInvWare",
                    updated({{"id_Inv_Ware", 1}, {"id_Project", 1}}, {{"AmountPlan", 5.0}}),
                    {{"@id_Project", 1}}),
         R, "line of an order of a hidden business"},
        {clerk, open("dsBuh", {{"@id_Project", 1}, {"@TM", 2}}), A, "order of the cost business"},
        {ppp, open("dsBuh", {{"@id_Project", 1}, {"@TM", 2}}), R, "order of a hidden business"},
        {clerk, method("GetINV_Form", {24, -13}), A, "visible business"},
        {ppp, method("GetINV_Form", {24, -13}), R, "hidden business"},
        {clerk, method("Inv_GetMN", {23}), A, "logged in"},
        {guest, method("Inv_GetMN", {23}), R, "without login"},
        {clerk, method("INV_LinesPrice", {1, n, n}), A, "logged in"},
        {guest, method("INV_LinesPrice", {1, n, n}), R, "without login"},
        {clerk, method("Getid_Project", {}), A, "logged in"},
        {guest, method("Getid_Project", {}), R, "without login"},
        {clerk, method("Inv_ProjectSetCheckDate", {1, yearStart}), A, "cost business"},
        {ppp, method("Inv_ProjectSetCheckDate", {1, yearStart}), R, "hidden business"},
        {clerk, method("Inv_ProjectSetCheckDateFact", {2, yearStart}), A, "cost business"},
        {ppp, method("Inv_ProjectSetCheckDateFact", {2, yearStart}), R, "hidden business"},
        {clerk, method("Inv_ProjectDel", {1}), A, "cost business"},
        {ppp, method("Inv_ProjectDel", {1}), R, "hidden business"},
        {nobody, method("Inv_ProjectDel", {1}), R, "no right"},
    };
}

} // namespace

// QTest::addColumn<Row> and QFETCH pass each Row through a QVariant, which needs this metatype
// declaration.
Q_DECLARE_METATYPE(Row)

class RightsTableTest : public QObject
{
    Q_OBJECT

public:
    // Only the backend is stored here. The server process starts in initTestCase, once for every
    // test function.
    explicit RightsTableTest(TestDatabase::Backend backend) : m_backend(backend) {}

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    // Checks only that each registered name appears in some row. Table names that the registry
    // lacks are not reported.
    void everyServiceHasRows();
    void calls_data();
    // Runs once per table row, with the row taken from the data that calls_data adds.
    void calls();
    void archiveListShowsOnlyWhatTheUserMay_data();
    void archiveListShowsOnlyWhatTheUserMay();
    void relinksOfHiddenObjectsLeftOut_data();
    void relinksOfHiddenObjectsLeftOut();

private:
    // Returns the cached, logged-in connection for a user, creating it on first use.
    wire::RemoteConnection &connectionOf(const QString &user);
    // Opens a new connection and logs in with the server password unless the user is empty.
    std::unique_ptr<wire::RemoteConnection> connect(const QString &user);
    // The error the call answered; empty when it succeeded.
    QString run(wire::RemoteConnection &connection, Call call);

    TestDatabase::Backend m_backend;
    std::unique_ptr<ServerProcess> m_server;
    // Holds one logged-in session per user name, shared by every row and test function of that
    // user until cleanupTestCase clears it.
    QHash<QString, std::shared_ptr<wire::RemoteConnection>> m_connections;
};

void RightsTableTest::initTestCase()
{
    // A single server process serves every test function, so changes that are not rolled back,
    // such as the users added below, stay visible to all later rows.
    m_server = std::make_unique<ServerProcess>(m_backend);
    m_server->start();
    // The server password is piped to "user add" followed by a newline, so connect's single
    // password also logs these two accounts in.
    const auto added = m_server->runCommand({QStringLiteral("user"), QStringLiteral("add"),
                                             QStringLiteral("nobody"), QStringLiteral("--fio"),
                                             QStringLiteral("Никто")},
                                            m_server->password().toUtf8() + '\n');
    // A failing QVERIFY2 in initTestCase aborts the whole test case. The command's stderr is shown
    // as the message.
    QVERIFY2(added.exitCode == 0, qPrintable(added.err));
    // "stockman" holds only the stock state right, in business 1.
    const auto stockman = m_server->runCommand({QStringLiteral("user"), QStringLiteral("add"),
                                                QStringLiteral("stockman"), QStringLiteral("--fio"),
                                                QStringLiteral("Кладовщик")},
                                               m_server->password().toUtf8() + '\n');
    QVERIFY2(stockman.exitCode == 0, qPrintable(stockman.err));
    // The right 2010 is granted in business 1 only, which is why the stockman rows for warehouse 4
    // expect a refusal.
    const auto granted = m_server->runCommand({QStringLiteral("grant"), QStringLiteral("stockman"),
                                               QStringLiteral("2010"), QStringLiteral("--business"),
                                               QStringLiteral("1")});
    QVERIFY2(granted.exitCode == 0, qPrintable(granted.err));
}

void RightsTableTest::cleanupTestCase()
{
    // The cached connections are dropped first, so none outlives the server process they talk to.
    m_connections.clear();
    m_server.reset();
}

// Every provider and method the server registers has rows in the table.
void RightsTableTest::everyServiceHasRows()
{
    // The registry is filled locally with the same registration call, so this check needs no
    // running server.
    server::ServiceRegistry registry;
    server::registerAllServices(registry);
    QSet<QString> covered;
    // Names are lower-cased on both sides, so a difference only in case between a row and a
    // registered name does not count as missing.
    for (const Row &row : table())
        covered.insert(row.call.name.toLower());
    QStringList missing;
    // Providers and methods are checked against one set of names, because the table covers both
    // kinds of call in the same way.
    for (const QString &name : registry.providerNames() + registry.methodNames()) {
        if (!covered.contains(name.toLower()))
            missing.append(name);
    }
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("no rows for: ") + missing.join(u' ')));
}

void RightsTableTest::calls_data()
{
    QTest::addColumn<Row>("row");
    QSet<QString> names;
    for (const Row &row : table()) {
        // The tag reads "user call: note", with "(no login)" for an empty user. For example: "ppp
        // FIO: own name".
        QString name = QStringLiteral("%1 %2: %3")
                           .arg(row.user.isEmpty() ? QStringLiteral("(no login)") : row.user,
                                row.call.name, row.note);
        // A duplicate tag fails the data function at once, so rows differing only in arguments
        // need different notes.
        QVERIFY2(!names.contains(name), qPrintable(name));
        names.insert(name);
        QTest::newRow(qPrintable(name)) << row;
    }
}

void RightsTableTest::calls()
{
    QFETCH(Row, row);
    // A connection that did not log in is made afresh: a login row logs it in.
    std::unique_ptr<wire::RemoteConnection> guest;
    wire::RemoteConnection &connection =
        row.user.isEmpty() ? *(guest = connect(QString())) : connectionOf(row.user);
    // A logged-out connection runs without a transaction and is thrown away after its row, so a
    // login row cannot leak its session into other rows.
    const bool inTransaction = !row.user.isEmpty();
    if (inTransaction)
        connection.beginTrans();
    const QString error = run(connection, row.call);
    // The rollback is reached even when the call failed, because run returns VeskError as text
    // instead of throwing. So no row changes the data the next row sees.
    if (inTransaction)
        connection.rollbackTrans();
    // An Allowed row fails with the error it got; a Refused row fails with the text that was not a
    // refusal, which is empty when the call succeeded.
    if (row.expected == Outcome::Allowed)
        QVERIFY2(error.isEmpty(), qPrintable(QStringLiteral("refused: ") + error));
    else
        QVERIFY2(isRefusal(error), qPrintable(QStringLiteral("not refused: ") + error));
}

std::unique_ptr<wire::RemoteConnection> RightsTableTest::connect(const QString &user)
{
    auto connection = std::make_unique<wire::RemoteConnection>();
    // The host and port are set before open, because they are where open connects to.
    connection->setHost(m_server->host());
    connection->setPort(m_server->port());
    connection->open();
    // An empty user gets an open connection that is never logged in, which is what the guest rows
    // test.
    if (!user.isEmpty()) {
        QVariantList args{user, m_server->password()};
        connection->call(QStringLiteral("DoLogin"), args);
    }
    return connection;
}

wire::RemoteConnection &RightsTableTest::connectionOf(const QString &user)
{
    // operator[] inserts a null pointer for a name seen for the first time, and that pointer is
    // filled by connect.
    auto &connection = m_connections[user];
    if (!connection)
        connection = connect(user);
    // The connection lives on the heap behind the shared pointer, so the returned reference stays
    // valid even when the hash grows and rehashes.
    return *connection;
}

// Call is taken by value, so the password swap below changes only this copy and never the rows
// that table returns.
QString RightsTableTest::run(wire::RemoteConnection &connection, Call call)
{
    for (QVariant &arg : call.args) {
        // Any argument whose string form is exactly "$password" is replaced, so the DoLogin row
        // logs in with the running server's password.
        if (arg.toString() == QStringLiteral("$password"))
            arg = m_server->password();
    }
    try {
        switch (call.kind) {
        case Call::Kind::Open:
            connection.openProvider(call.name, call.params);
            return {};
        case Call::Kind::Apply: {
            const ApplyResult result = connection.applyUpdates(call.name, call.params, call.delta);
            // applyUpdates reports errors in its result instead of throwing. The first error's
            // message decides the row; no error gives an empty string.
            return result.errorCount > 0 ? result.errors.value(0).message : QString();
        }
        case Call::Kind::Method:
            connection.call(call.name, call.args);
            return {};
        }
    } catch (const VeskError &error) {
        return error.message();
    }
    // Reached only for a kind outside the three cases of the switch.
    return {};
}

void RightsTableTest::archiveListShowsOnlyWhatTheUserMay_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("hiddenListed");
    // Whether any column named Dig or Str followed by digits holds a non-null value in the listed
    // rows.
    QTest::addColumn<bool>("extraValues");
    // Operations 1 and 2 name representatives of contractor group 1, 19 the account of
    // account group 1: hidden from ppp. nobody gets the archive right only, not that of the
    // extra values.
    QTest::newRow("every group, extra values") << "clerk" << true << true;
    QTest::newRow("restricted") << "ppp" << false << true;
    // nobody sees the rows that are hidden from ppp, because he holds no group restriction, but he
    // gets no extra values.
    QTest::newRow("archive right only") << "nobody" << true << false;
}

void RightsTableTest::archiveListShowsOnlyWhatTheUserMay()
{
    QFETCH(QString, user);
    QFETCH(bool, hiddenListed);
    QFETCH(bool, extraValues);
    // Right 7 is granted to nobody in business 1 for every data row. Outside a transaction it is
    // committed, and revoke below takes it away again.
    const QStringList grant{QStringLiteral("grant"), QStringLiteral("nobody"),
                            QStringLiteral("7"), QStringLiteral("--business"),
                            QStringLiteral("1")};
    QCOMPARE(m_server->runCommand(grant).exitCode, 0);
    auto connection = connect(user);
    const DataPacket list = connection->openProvider(
        QStringLiteral("dsVeskList"),
        params({{QStringLiteral("@id_business"), 1},
                {QStringLiteral("@DateFrom"), QDateTime(QDate(2026, 1, 1), QTime(0, 0))},
                {QStringLiteral("@DateTo"), QDateTime(QDate(2026, 12, 31), QTime(23, 59))}}));
    QList<int> extraColumns;
    // Extra value columns are found by name, so they are matched wherever they appear. The pattern
    // takes "Dig3" or "Str12" but not "DigVal".
    for (int i = 0; i < list.fields.size(); ++i) {
        const QString name = list.fields.at(i).name;
        if (QRegularExpression(QStringLiteral("^(Dig|Str)\\d+$")).match(name).hasMatch())
            extraColumns.append(i);
    }
    QSet<qint64> operations;
    bool anyExtra = false;
    for (const QVariantList &row : list.rows) {
        // The operation id is read from the first column of each row.
        operations.insert(row.value(0).toLongLong());
        for (int column : std::as_const(extraColumns))
            anyExtra = anyExtra || !row.value(column).isNull();
    }
    // Operations 7 and 9 must appear for every user, so an empty list cannot pass the hidden-row
    // check by accident.
    QVERIFY(operations.contains(7) && operations.contains(9));
    // With hiddenListed false, none of operations 1, 2 and 19 may appear; with it true, all three
    // must.
    for (qint64 hidden : {1, 2, 19})
        QCOMPARE(operations.contains(hidden), hiddenListed);
    QCOMPARE(anyExtra, extraValues);
    QStringList revoke = grant;
    // The same argument list with only the verb changed, so the revoke targets exactly the right
    // that was granted.
    revoke[0] = QStringLiteral("revoke");
    QCOMPARE(m_server->runCommand(revoke).exitCode, 0);
}

void RightsTableTest::relinksOfHiddenObjectsLeftOut_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QVariant>("accountGroup"); // where account 4 is put first; invalid: stays
    // The expected link ids, in ascending order, because the listed ids are sorted before the
    // comparison.
    QTest::addColumn<QList<int>>("links");
    // Business 1 reassigns contractor 5 (link 1) and account 4 (link 3), both in no group, a
    // warehouse (2) and a goods item (4); business 2 is not ppp's.
    QTest::newRow("every group") << "clerk" << QVariant() << QList<int>{1, 2, 3, 4, 5, 6};
    QTest::newRow("restricted, objects in no group") << "ppp" << QVariant() << QList<int>{2, 4};
    // With account 4 moved into group 2, which ppp sees, link 3 joins the links he sees, 2 and 4.
    QTest::newRow("restricted, account in his group") << "ppp" << QVariant(2) << QList<int>{2, 3, 4};
    QTest::newRow("restricted, account in a hidden group")
        << "ppp" << QVariant(1) << QList<int>{2, 4};
}

void RightsTableTest::relinksOfHiddenObjectsLeftOut()
{
    QFETCH(QString, user);
    QFETCH(QVariant, accountGroup);
    QFETCH(QList<int>, links);
    // The clerk's cached connection does the moves outside a transaction, so they are committed
    // and visible to ppp's separate session.
    wire::RemoteConnection &clerk = connectionOf(QStringLiteral("clerk"));
    const auto moveAccount = [&clerk](const QVariant &group) {
        // The arguments 0, the account id 4, and the target group; a null group takes the account
        // out of every group.
        QVariantList args{0, 4, group};
        clerk.call(QStringLiteral("xxx_SetGrp"), args);
    };
    if (accountGroup.isValid())
        moveAccount(accountGroup);
    // The guard moves account 4 back to no group whenever the function returns, including the
    // early return of a failing QCOMPARE, so later data rows start with the account in no group.
    const auto restore = qScopeGuard([&] {
        if (accountGroup.isValid())
            moveAccount(QVariant());
    });
    // An empty parameter map still sends @RETURN_VALUE, since params always adds it.
    const DataPacket list = connectionOf(user).openProvider(QStringLiteral("dsRelink"), params({}));
    QList<int> listed;
    for (const QVariantList &row : list.rows)
        listed.append(row.value(0).toInt());
    // The provider's row order is not relied on; sorting lets a single QCOMPARE check the set of
    // links.
    std::sort(listed.begin(), listed.end());
    QCOMPARE(listed, links);
}

VESK_BACKEND_TEST_MAIN(RightsTableTest)

#include "RightsTableTest.moc"
